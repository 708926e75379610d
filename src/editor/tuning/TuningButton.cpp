/*
 * Puts the step strip's "Tuning" button and its popup menu together with the processor's tuning
 * actions. buildMenu() fills the menu and keeps the library entries it lists in `listed`.
 * perform() maps a chosen item ID back to an action, and library IDs index into that kept list, so
 * perform() relies on the entries of the last buildMenu(). Loads and resets run inside
 * UndoSupport::tuningStep and then fire onTuningChanged. A refused load or a failed save goes to
 * showProblem and changes nothing else.
 */
#include "editor/tuning/TuningButton.h"

#include "core/TuneProcessor.h"
#include "core/tuning/TuningActions.h"
#include "editor/ArabicText.h"
#include "editor/MenuButtons.h"
#include "editor/Palette.h"
#include "editor/UndoSupport.h"
#include "editor/tuning/TuningTexts.h"

using TuningTexts::Id;

TuningButton::TuningButton (TuneProcessor& p)
    : processor (p)
{
    setColour (juce::TextButton::buttonColourId, kField);
    setColour (juce::TextButton::textColourOffId, kText);
    // Drawn in the editor's look: its icon whole, and an Arabic alert from the right.
    showProblem = [this] (const juce::String& title, const juce::String& message) {
        // The alert is asynchronous and tied to this button, so the constructor returns at once;
        // tests swap the whole function out.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {},
                                                this);
    };
    applyLanguage();
}

juce::Rectangle<int> TuningButton::boundsFor (juce::Rectangle<int> strip)
{
    // A fixed 45 by 18 box, one pixel in from the strip's left edge and level with its top.
    return {strip.getX() + 1, strip.getY(), 45, 18};
}

void TuningButton::applyLanguage()
{
    setButtonText (TuningTexts::get (Id::button));
}

juce::PopupMenu TuningButton::buildMenu()
{
    juce::PopupMenu menu;
    menu.addItem (loadItem, TuningTexts::get (Id::loadScl));
    menu.addItem (saveItem, TuningTexts::get (Id::saveScl));
    menu.addSectionHeader (TuningTexts::get (Id::library));
    // Refreshed on every build, so a menu ID from this build always indexes the same entry that
    // perform() will apply.
    listed = TuningLibrary::entries();
    for (size_t i = 0; i < listed.size(); ++i)
    {
        const auto& entry = listed[i];
        juce::String name = juce::String::fromUTF8 (entry.idName.c_str());
        // Built-in entries show a translated preset name. "grid" gets its own text and every other
        // built-in name falls to the commas53 text. User files show their own name, shaped for
        // Arabic display.
        if (entry.builtIn)
            name = TuningTexts::get (entry.idName == "grid" ? Id::presetGrid : Id::presetCommas53);
        else
            name = ArabicText::forDisplay (name);
        menu.addItem (firstLibraryItem + (int) i, name);
    }
    menu.addItem (folderItem, TuningTexts::get (Id::openFolder));
    menu.addSeparator();
    // Enabled only while at least one step offset is non-zero.
    menu.addItem (resetItem, TuningTexts::get (Id::resetOffsets),
                  !StepOffsets::allZero (processor.stepOffsets.load()));
    // Added disabled, so it only shows the editing hint; if its ID ever reaches perform(), the
    // library index check drops it.
    menu.addItem (hintItem, TuningTexts::get (Id::editHint), false);
    return menu;
}

void TuningButton::clicked()
{
    showMenuOf (*this);
}

bool TuningButton::applyEntry (const TuningLibrary::Entry& entry)
{
    Scala::Error error;
    // The import runs inside tuningStep together with the apvts and the offsets. The error is
    // captured by reference so it can be checked once the step is done.
    UndoSupport::tuningStep (processor.apvts, processor.stepOffsets,
                             [&]
                             {
                                 error = entry.builtIn ? TuningActions::importText (processor, entry.text)
                                                       : TuningActions::importFile (processor, entry.file);
                             });
    // On refusal neither callback fires.
    if (error.code != Scala::Error::Code::none)
    {
        showProblem (TuningTexts::get (Id::loadFailedTitle), TuningTexts::errorMessage (error));
        return false;
    }
    if (onTuningChanged)
        onTuningChanged();
    if (onTuningLoaded)
        onTuningLoaded (entry.builtIn
                            ? TuningTexts::get (entry.idName == "grid" ? Id::presetGrid : Id::presetCommas53)
                            : ArabicText::forDisplay (juce::String::fromUTF8 (entry.idName.c_str())));
    return true;
}

void TuningButton::perform (int itemId)
{
    switch (itemId)
    {
        case loadItem:
            chooseFileToLoad();
            return;
        case saveItem:
            chooseFileToSave();
            return;
        case folderItem:
            TuningLibrary::folder().createDirectory();
            TuningLibrary::folder().startAsProcess();
            return;
        case resetItem:
            UndoSupport::tuningStep (processor.apvts, processor.stepOffsets,
                                     [this] { TuningActions::resetOffsets (processor); });
            if (onTuningChanged)
                onTuningChanged();
            return;
        default:
            break;
    }
    // Any ID not handled above is taken as a library item. hintItem (5) gives index -95 and is
    // ignored, as is an ID past the end of the last listed entries.
    const int index = itemId - firstLibraryItem;
    if (index >= 0 && index < (int) listed.size())
        applyEntry (listed[(size_t) index]);
}

void TuningButton::chooseFileToLoad()
{
    // The folder is created first so the chooser can open inside it.
    TuningLibrary::folder().createDirectory();
    // The chooser is kept in a member so it stays alive while the asynchronous dialog is open;
    // launching again replaces it.
    chooser = std::make_unique<juce::FileChooser> (TuningTexts::get (Id::chooseToLoad),
                                                   TuningLibrary::folder(), "*.scl");
    chooser->launchAsync (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        [this] (const juce::FileChooser& fc)
        {
            const auto file = fc.getResult();
            // A cancelled dialog returns an empty File and does nothing. Otherwise the file
            // becomes a user entry named after its file name without extension, so a refusal is
            // reported through applyEntry as well.
            if (file != juce::File())
                applyEntry ({file.getFileNameWithoutExtension().toStdString(), false, file, {}});
        });
}

void TuningButton::chooseFileToSave()
{
    TuningLibrary::folder().createDirectory();
    chooser = std::make_unique<juce::FileChooser> (
        TuningTexts::get (Id::chooseToSave), TuningLibrary::folder().getChildFile ("tuning.scl"), "*.scl");
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                              juce::FileBrowserComponent::warnAboutOverwriting,
                          [this] (const juce::FileChooser& fc)
                          {
                              auto file = fc.getResult();
                              if (file == juce::File())
                                  return;
                              // A name without the extension gets one, so "maqam" is written as
                              // "maqam.scl".
                              if (!file.hasFileExtension ("scl"))
                                  file = file.withFileExtension ("scl");
                              // On a failed write the alert text ends with the full path.
                              if (!TuningActions::exportFile (processor, file))
                                  showProblem (TuningTexts::get (Id::saveFailedTitle),
                                               TuningTexts::get (Id::saveFailed) + " " +
                                                   file.getFullPathName());
                          });
}
