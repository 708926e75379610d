/*
 * Drives the header's Presets button directly and checks its effects on the processor, on the
 * presets folder on disk, and on the editor's notice label. The PresetsMenu fixture opens the
 * editor and replaces the button's three dialog hooks with lambdas. Problems are recorded, names
 * are answered with nextName, and every question is confirmed at once, so no modal window ever
 * appears. itemTexts flattens the menu that buildMenu returns, so a test can compare entries by
 * position. The notices that follow a program change appear only after a call to the editor's
 * timerCallback, so those tests tick once before the change and once after it.
 */
#include "../EditorTestSupport.h"
#include "core/Maqamat.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"
#include "editor/ArabicText.h"
#include "editor/UndoSupport.h"
#include "editor/presets/PresetsButton.h"
#include "editor/text/UiText.h"

#include <gtest/gtest.h>

// The header's Presets menu: what it lists, save / rename / delete, a recall that is one Ctrl+Z, a
// file that is not a preset, and a place that moves no other control.

namespace
{
struct PresetsMenu : editortest::EditorFixture
{
    // Each message passed to showProblem, in order; the tests count these to check how many
    // refusals were reported.
    juce::StringArray problems;
    // What the askName hook answers; set it before any call that asks for a name.
    juce::String nextName;

    // Must be called before any action that would open a dialog, because the hooks are installed
    // here on the editor's own button.
    PresetsButton& open()
    {
        auto& button = *openEditor().presetsButton;
        button.showProblem = [this] (const juce::String&, const juce::String& message)
        { problems.add (message); };
        button.askName = [this] (const juce::String&, const juce::String&,
                                 std::function<void (const juce::String&)> then) { then (nextName); };
        // Answers yes straight away, so an overwrite goes ahead even though saveAs reports that it
        // had to ask.
        button.confirm = [] (const juce::String&, std::function<void()> then) { then(); };
        return button;
    }

    // The user presets' folder: saved, renamed and deleted files are looked for here.
    juce::File folder() { return processor.presets.library.folder(); }

    /** The texts of the menu's items, in order (section headers and separators left out). */
    juce::StringArray itemTexts (PresetsButton& button)
    {
        juce::StringArray texts;
        const auto menu = button.buildMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID != 0)
                texts.add (it.getItem().text);
        return texts;
    }
};
} // namespace

TEST_F (PresetsMenu, ListsTheFactoryPresetsThenTheUsersInTheInterfaceLanguage)
{
    UiLang::setEnglish (true);
    auto& button = open();
    const auto& factory = FactoryPresets::list();
    auto texts = itemTexts (button);
    // With no user preset yet, the list is the factory presets followed by the four fixed entries.
    ASSERT_EQ (texts.size(), (int) factory.size() + 4) << "the presets, save, rename, delete, folder";
    EXPECT_EQ (texts[0], "Rast on C");
    EXPECT_EQ (button.getButtonText(), "Presets");

    nextName = "Bayati slow";
    ASSERT_TRUE (button.saveAs (nextName));
    texts = itemTexts (button);
    // A user preset is listed directly after the last factory preset, at index factory.size().
    EXPECT_EQ (texts[(int) factory.size()], "Bayati slow");

    UiLang::setEnglish (false);
    // Switching the language alone does not update the button; applyLanguage must run before the
    // menu and label change.
    button.applyLanguage();
    texts = itemTexts (button);
    EXPECT_EQ (texts[0], ArabicText::forDisplay (juce::String::fromUTF8 (factory[0].nameAr)));
    EXPECT_EQ (button.getButtonText(), UiText::shown ("presets.button"));
    // The language setting outlives this test, so English is restored for the ones that follow.
    UiLang::setEnglish (true);
}

TEST_F (PresetsMenu, SaveRenameAndDeleteAUserPreset)
{
    auto& button = open();
    setPlain (TuneParameters::amount, 42.0f);
    nextName = "  Saba / night ";
    ASSERT_TRUE (button.saveAs (nextName));
    // The saved name is cleaned: the slash is dropped and the outer spaces are trimmed, so "  Saba
    // / night " becomes "Saba  night", with two spaces inside.
    const auto saved = folder().getChildFile (juce::String ("Saba  night") + PresetFile::extension);
    ASSERT_TRUE (saved.existsAsFile()) << "the name is cleaned to a file name";
    // The preset's program index comes from its file in the library.
    const int index = processor.presets.library.indexOf (saved);
    EXPECT_EQ (processor.presets.current(), index) << "the saved preset is the current one";

    ASSERT_TRUE (button.renameCurrent ("Saba, night"));
    EXPECT_FALSE (saved.exists());
    const auto renamed = folder().getChildFile (juce::String ("Saba, night") + PresetFile::extension);
    EXPECT_TRUE (renamed.existsAsFile());
    // The program name follows the renamed file, not the name it was saved under.
    EXPECT_EQ (processor.getProgramName (processor.presets.current()), "Saba, night");

    nextName = "Saba, night";
    setPlain (TuneParameters::amount, 55.0f);
    EXPECT_FALSE (button.saveAs (nextName)) << "an existing name asks first";
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
    setPlain (TuneParameters::amount, 10.0f);
    // The recall reads 55, not the 10 set just before it, which proves the confirmed save replaced
    // the file.
    ASSERT_EQ (button.recall (processor.presets.library.indexOf (renamed)), true);
    EXPECT_FLOAT_EQ (raw (TuneParameters::amount), 55.0f) << "confirmed: replaced";

    ASSERT_TRUE (button.deleteCurrent());
    EXPECT_FALSE (renamed.exists());
    // Deleting the only user preset leaves exactly the factory programs.
    EXPECT_EQ (processor.getNumPrograms(), (int) FactoryPresets::list().size());

    EXPECT_FALSE (button.renameCurrent ("x")) << "a factory preset is current now";
    EXPECT_FALSE (button.saveAs ("///"));
    // Both refusals above went through showProblem: renaming a factory preset, and a name made
    // only of slashes.
    EXPECT_EQ (problems.size(), 2);
}

TEST_F (PresetsMenu, ARecallFromTheMenuIsOneUndoStep)
{
    auto& button = open();
    const auto before = StepMasks::read (processor.apvts).on;
    StepOffsets::Set offsets{};
    offsets[9] = 12.0f;
    processor.stepOffsets.store (offsets);
    // Clearing the history after the setup leaves the recall as the only step Ctrl+Z can undo.
    processor.undoManager.clearUndoHistory();

    int hijaz = 0;
    while (juce::String (FactoryPresets::list()[(size_t) hijaz].nameEn) != "Hijaz on D")
        ++hijaz;
    // A preset's menu item id is firstPresetItem plus its factory index.
    button.perform (PresetsButton::firstPresetItem + hijaz);
    const auto hijazSteps = stepPattern (kMaqamat[(size_t) maqamIndexOf ("Hijaz")]);
    for (int k = 0; k < kNumSteps; ++k)
        EXPECT_EQ (StepMasks::read (processor.apvts).isOn (k), hijazSteps[(size_t) k]) << "step " << k;
    // Recalling a factory preset clears every step offset.
    EXPECT_TRUE (StepOffsets::allZero (processor.stepOffsets.load()));

    editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ (StepMasks::read (processor.apvts).on, before);
    EXPECT_EQ (processor.stepOffsets.load(), offsets);
}

TEST_F (PresetsMenu, AFileThatIsNotAPresetChangesNothingAndSaysSo)
{
    UiLang::setEnglish (true);
    auto& button = open();
    folder().createDirectory();
    const auto bad = folder().getChildFile (juce::String ("broken") + PresetFile::extension);
    // Truncated XML, so the file cannot be read as a preset.
    bad.replaceWithText ("<PARAMS><PARAM id=\"amount\" value=\"5\"");
    // The library lists only what a rescan found, so the new file needs a rescan to get an index.
    processor.presets.library.rescan();
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);

    EXPECT_FALSE (button.recall (processor.presets.library.indexOf (bad)));
    processor.getStateInformation (after);
    // The whole saved state is byte-for-byte unchanged by the failed recall.
    EXPECT_EQ (after, before);
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].contains ("not a Mirvane preset")) << problems[0];
}

TEST_F (PresetsMenu, TheButtonTakesAPlaceNoOtherControlUses)
{
    auto& e = openEditor();
    const auto place = e.presetsButton->getBounds();
    ASSERT_FALSE (place.isEmpty());
    for (auto* child : e.getChildren())
        if (child != e.presetsButton.get() && child != &e.titleLabel && child->isVisible())
            EXPECT_FALSE (child->getBounds().intersects (place))
                << child->getName() << " " << child->getBounds().toString();
    // The title keeps its text whole to the left of the button.
    EXPECT_LT (e.titleLabel.getX() + e.titleLabel.getFont().getStringWidth ("Mirvane") + 10, place.getX());
    EXPECT_EQ (place.getY(), e.detectButton.getY()) << "in line with the other header buttons";
}

TEST_F (PresetsMenu, ARecallByProgramChangeIsNamedOverTheMeter)
{
    UiLang::setEnglish (true);
    auto& e = openEditor();
    // A tick before the change shows no notice, so the notice seen after the second tick comes
    // from the program change.
    e.timerCallback();
    EXPECT_FALSE (e.noticeLabel.isVisible());
    processor.setCurrentProgram (1); // on the message thread: recalled at once
    e.timerCallback();
    EXPECT_TRUE (e.noticeLabel.isVisible());
    // Program 1 is the second factory preset.
    EXPECT_EQ (e.noticeLabel.getText(), "Preset: Bayati on D");
}

TEST_F (PresetsMenu, AProgramChangeToABadPresetIsToldOverTheMeterInTheInterfaceLanguage)
{
    folder().createDirectory();
    const auto bad = folder().getChildFile (juce::String ("Saba draft") + PresetFile::extension);
    bad.replaceWithText ("<PARAMS><PARAM id=\"amount\" value=\"5\"");
    processor.presets.library.rescan();
    const int index = processor.presets.library.indexOf (bad);
    ASSERT_GE (index, 0);
    juce::MemoryBlock before, after;
    processor.getStateInformation (before);

    for (bool english : {true, false})
    {
        UiLang::setEnglish (english);
        auto& e = openEditor();
        e.timerCallback();
        EXPECT_FALSE (e.noticeLabel.isVisible());
        // Each language gets its own editor and request, because the notice text is built in the
        // language in effect at that moment.
        processor.presets.request (index); // as the timer takes a program change from the audio thread
        e.timerCallback();
        ASSERT_TRUE (e.noticeLabel.isVisible());
        // The message is the UiText template with {program} and {name} filled in, passed through
        // the same display step as all Arabic text.
        const auto expected = UiText::get ("notice.programNotAPreset")
                                  .replace ("{program}", juce::String (index))
                                  .replace ("{name}", "Saba draft");
        EXPECT_EQ (e.noticeLabel.getText(), ArabicText::forDisplay (expected));
        if (english)
            EXPECT_EQ (e.noticeLabel.getText(),
                       "Program " + juce::String (index) +
                           ", \"Saba draft\", is not a Mirvane preset: nothing was changed");
    }
    processor.getStateInformation (after);
    EXPECT_EQ (after, before) << "nothing changed";

    auto& e = openEditor();
    e.timerCallback();
    // Hidden so that the check below sees only the notice for program 5000.
    e.noticeLabel.setVisible (false);
    processor.presets.request (5000); // bank 39, program 8: nothing there
    e.timerCallback();
    // Even with no preset at that number, the notice still names the number that was requested.
    EXPECT_TRUE (e.noticeLabel.getText().contains ("5000")) << e.noticeLabel.getText();
    // The loop left the language on Arabic; English is restored.
    UiLang::setEnglish (true);
}
