/*
 * Connects the header's menu to the processor's preset store. buildMenu lists library entries
 * after a fresh rescan, and perform maps item IDs to saving, renaming, deleting, opening the
 * folder or recalling. Every user-facing step goes through the replaceable showProblem, askName
 * and confirm callbacks, and callbacks that run after a dialog check a SafePointer first.
 * newlyRecalled and newlyRefused compare the store's counters with copies kept here, so each event
 * is reported once.
 */
#include "editor/presets/PresetsButton.h"

#include "core/TuneProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"
#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/MenuButtons.h"
#include "editor/Palette.h"
#include "editor/UiLang.h"
#include "editor/text/UiText.h"

namespace
{
// Problem and question texts are wrapped at 200 px in the 15 pt editor font before they go into a
// dialog.
juce::String wrapped (const char* key)
{
    return UiText::shownWrapped (key, editorFont (15.0f), 200.0f);
}
} // namespace

PresetsButton::PresetsButton (TuneProcessor& p)
    : processor (p)
{
    setColour (juce::TextButton::buttonColourId, kField);
    setColour (juce::TextButton::textColourOffId, kText);
    showProblem = [] (const juce::String& title, const juce::String& message)
    { juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message); };
    // The window is kept in dialog, and its modal state is entered with delete-when-dismissed off,
    // so it lives until the next askName replaces it or the button goes. The callback's raw window
    // pointer relies on that.
    askName = [this] (const juce::String& prompt, const juce::String& initial,
                      std::function<void (const juce::String&)> then)
    {
        dialog = std::make_unique<juce::AlertWindow> (UiText::shown ("presets.title"), prompt,
                                                      juce::MessageBoxIconType::NoIcon, this);
        dialog->addTextEditor ("name", initial);
        dialog->addButton (UiText::shown ("presets.ok"), 1, juce::KeyPress (juce::KeyPress::returnKey));
        dialog->addButton (UiText::shown ("presets.cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
        auto* window = dialog.get();
        window->enterModalState (true,
                                 juce::ModalCallbackFunction::create (
                                     [window, then] (int result)
                                     {
                                         // Result 1 comes from OK or Return, and Cancel or Escape
                                         // give 0, so the name is passed on only for OK.
                                         if (result == 1)
                                             then (window->getTextEditorContents ("name"));
                                     }),
                                 false);
    };
    confirm = [this] (const juce::String& question, std::function<void()> then)
    {
        juce::AlertWindow::showOkCancelBox (
            juce::MessageBoxIconType::QuestionIcon, UiText::shown ("presets.title"), question,
            UiText::shown ("presets.ok"), UiText::shown ("presets.cancel"), this,
            juce::ModalCallbackFunction::create (
                [then] (int result)
                {
                    if (result == 1)
                        then();
                }));
    };
    // Starting from the counters as they stand now means recalls and refusals from before this
    // button existed are never reported.
    recallsSeen = processor.presets.recallCount();
    refusalsSeen = processor.presets.refusalCount();
    applyLanguage();
}

juce::String PresetsButton::shownName (const PresetLibrary::Entry& entry)
{
    // Factory presets show their Arabic name from the factory list unless the interface is
    // English, and user presets show their stored name. Both are shaped for display.
    if (entry.isFactory() && !UiLang::english())
        return ArabicText::forDisplay (
            juce::String::fromUTF8 (FactoryPresets::list()[(size_t) entry.factoryIndex].nameAr));
    return ArabicText::forDisplay (entry.name);
}

juce::String PresetsButton::newlyRecalled()
{
    const auto count = processor.presets.recallCount();
    // If the count has moved by several since the last call, only the current preset is reported,
    // and only once.
    if (count == recallsSeen)
        return {};
    recallsSeen = count;
    const auto entry = processor.presets.library.entry (processor.presets.current());
    return entry ? shownName (*entry) : juce::String();
}

juce::String PresetsButton::newlyRefused()
{
    const auto count = processor.presets.refusalCount();
    if (count == refusalsSeen)
        return {};
    refusalsSeen = count;
    const auto refusal = processor.presets.lastRefusal();
    // Any reason other than notAPreset or fileGone, noSuchPreset included, gets the
    // no-such-program text.
    const char* key = "notice.noSuchProgram";
    if (refusal.why == PresetPrograms::Recall::notAPreset)
        key = "notice.programNotAPreset";
    else if (refusal.why == PresetPrograms::Recall::fileGone)
        key = "notice.programGone";
    const auto entry = processor.presets.library.entry (refusal.index);
    // Composed in stored order, then shaped whole: the number and a name in any script land where they
    // belong in either direction.
    return ArabicText::forDisplay (UiText::get (key)
                                       .replace ("{program}", juce::String (refusal.index))
                                       .replace ("{name}", entry ? entry->name : juce::String()));
}

void PresetsButton::applyLanguage()
{
    setButtonText (UiText::shown ("presets.button"));
    setTooltip (UiText::shownWrapped ("tip.presets"));
}

int PresetsButton::currentUserPreset() const
{
    const int index = processor.presets.current();
    const auto entry = processor.presets.library.entry (index);
    // A factory entry or a missing entry gives -1, which also disables rename and delete in the
    // menu.
    return entry && !entry->isFactory() ? index : -1;
}

juce::PopupMenu PresetsButton::buildMenu()
{
    // Rescanning before reading entries makes item IDs follow the current library order, which
    // perform relies on when it subtracts firstPresetItem.
    processor.presets.library.rescan(); // files may have come or gone since
    const auto entries = processor.presets.library.entries();
    const int current = processor.presets.current();
    juce::PopupMenu menu;
    menu.addSectionHeader (UiText::shown ("presets.factory"));
    bool userHeader = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The user header goes in just before the first non-factory entry, so the menu assumes
        // factory entries come first in library order.
        if (!entries[i].isFactory() && !userHeader)
        {
            menu.addSectionHeader (UiText::shown ("presets.user"));
            userHeader = true;
        }
        // The item ID is firstPresetItem plus the entry index, so entry 3 becomes ID 1003. The
        // entry at current is ticked.
        menu.addItem (firstPresetItem + (int) i, shownName (entries[i]), true, (int) i == current);
    }
    menu.addSeparator();
    const bool own = currentUserPreset() >= 0;
    menu.addItem (saveItem, UiText::shown ("presets.save"));
    menu.addItem (renameItem, UiText::shown ("presets.rename"), own);
    menu.addItem (deleteItem, UiText::shown ("presets.delete"), own);
    menu.addItem (folderItem, UiText::shown ("presets.openFolder"));
    return menu;
}

void PresetsButton::clicked()
{
    showMenuOf (*this);
}

void PresetsButton::perform (int itemId)
{
    // Dialogs answer later, after the button may be gone, so each callback checks the SafePointer
    // before touching it.
    auto safeThis = juce::Component::SafePointer<PresetsButton> (this);
    switch (itemId)
    {
        case saveItem:
            askName (UiText::shown ("presets.namePrompt"), {},
                     [safeThis] (const juce::String& name)
                     {
                         if (safeThis != nullptr)
                             safeThis->saveAs (name);
                     });
            return;
        case renameItem:
            // If the current preset gives no entry, no dialog is shown.
            if (const auto entry = processor.presets.library.entry (currentUserPreset()))
                askName (UiText::shown ("presets.namePrompt"), entry->name,
                         [safeThis] (const juce::String& name)
                         {
                             if (safeThis != nullptr)
                                 safeThis->renameCurrent (name);
                         });
            return;
        case deleteItem:
            confirm (wrapped ("presets.deleteQuestion"),
                     [safeThis]
                     {
                         if (safeThis != nullptr)
                             safeThis->deleteCurrent();
                     });
            return;
        case folderItem:
            // The folder is created first so that opening it works even before any preset has been
            // saved.
            processor.presets.library.folder().createDirectory();
            processor.presets.library.folder().startAsProcess();
            return;
        default:
            // Any other ID is treated as a preset, its index being the ID minus firstPresetItem.
            recall (itemId - firstPresetItem);
    }
}

bool PresetsButton::recall (int index)
{
    // noSuchPreset and fileGone share the "gone" text, and the final return false covers any value
    // not listed.
    switch (processor.presets.recall (index))
    {
        case PresetPrograms::Recall::done:
            if (onPresetRecalled)
                onPresetRecalled();
            return true;
        case PresetPrograms::Recall::noSuchPreset:
        case PresetPrograms::Recall::fileGone:
            showProblem (UiText::shown ("presets.title"), wrapped ("presets.gone"));
            return false;
        case PresetPrograms::Recall::notAPreset:
            showProblem (UiText::shown ("presets.title"), wrapped ("presets.notAPreset"));
            return false;
    }
    return false;
}

bool PresetsButton::told (PresetLibrary::Problem problem)
{
    const char* key = nullptr;
    switch (problem)
    {
        case PresetLibrary::Problem::none:
            return true;
        case PresetLibrary::Problem::badName:
            key = "presets.badName";
            break;
        case PresetLibrary::Problem::exists:
            key = "presets.exists";
            break;
        case PresetLibrary::Problem::notFound:
        case PresetLibrary::Problem::factory:
            key = "presets.gone";
            break;
        case PresetLibrary::Problem::writeFailed:
            key = "presets.writeFailed";
            break;
    }
    showProblem (UiText::shown ("presets.title"), wrapped (key));
    return false;
}

bool PresetsButton::saveAs (const juce::String& name)
{
    auto& library = processor.presets.library;
    // The file is worked out before saving so that the new entry's index can be looked up once the
    // library has changed.
    const auto file = library.fileFor (name);
    // The first save passes false so that an existing preset is not overwritten. exists leads to
    // the replace question, and a yes saves again with true.
    const auto problem = library.save (name, PresetFile::text (processor), false);
    if (problem == PresetLibrary::Problem::exists)
    {
        auto safeThis = juce::Component::SafePointer<PresetsButton> (this);
        confirm (wrapped ("presets.replaceQuestion"),
                 [safeThis, name, file]
                 {
                     if (safeThis == nullptr)
                         return;
                     auto& p = safeThis->processor;
                     if (safeThis->told (p.presets.library.save (name, PresetFile::text (p), true)))
                         p.presets.markCurrent (p.presets.library.indexOf (file));
                 });
        // This returns false while the question is still open; the result of replacing arrives
        // only through the callback.
        return false;
    }
    if (!told (problem))
        return false;
    // The saved file becomes the current preset, so it is ticked in the menu and rename and delete
    // apply to it.
    processor.presets.markCurrent (library.indexOf (file));
    return true;
}

bool PresetsButton::renameCurrent (const juce::String& newName)
{
    auto& library = processor.presets.library;
    const int index = currentUserPreset();
    if (!told (library.rename (index, newName)))
        return false;
    // The renamed entry is found through the file its new name maps to, as after a save.
    processor.presets.markCurrent (library.indexOf (library.fileFor (newName)));
    return true;
}

bool PresetsButton::deleteCurrent()
{
    if (!told (processor.presets.library.remove (currentUserPreset())))
        return false;
    // After a delete, the current preset becomes index 0, the first library entry.
    processor.presets.markCurrent (0);
    return true;
}
