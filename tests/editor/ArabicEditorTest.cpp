/*
 * Checks that the editor, whose default language is Arabic, shows no Latin letters beyond a fixed
 * list of shared words, and that the language button turns every text back to English. It also
 * checks that the standalone window's texts come from the same table once WrapperTexts::install
 * has run, including the banner label that relabelWindows rewrites in place. Two golden-image
 * tests cover the defaults and a maqam with one step changed by hand. The fixture's collectTexts
 * walks the whole component tree so that no visible text or tooltip is skipped.
 */
#include "EditorTestSupport.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "editor/ArabicText.h"
#include "editor/text/UiText.h"
#include "editor/text/WrapperTexts.h"

#include <gtest/gtest.h>

namespace
{
struct ArabicEditor : editortest::EditorFixture
{
    /** Every text a user can see on the editor's components and in their tooltips. */
    static void collectTexts (juce::Component& c, juce::StringArray& texts)
    {
        // The casts are tested one by one, not as alternatives, so a button that also carries a
        // tooltip adds both texts; empty tooltips are removed by the caller.
        if (auto* label = dynamic_cast<juce::Label*> (&c))
            texts.add (label->getText());
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            texts.add (button->getButtonText());
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            texts.add (box->getText());
        if (auto* tip = dynamic_cast<juce::SettableTooltipClient*> (&c))
            texts.add (tip->getTooltip());
        for (auto* child : c.getChildren())
            collectTexts (*child, texts);
    }

    int indexOf (const char* nameEn)
    {
        const int index = maqamIndexOf (nameEn);
        // A missing name would give index -1, and -1 + 1 selects id 0, the same id the
        // modified-maqam test expects; throwing keeps a renamed entry from passing by accident.
        if (index < 0)
            throw std::runtime_error ("no maqam " + std::string (nameEn));
        return index;
    }
};
} // namespace

TEST (UiTextTable, EveryKeyHasBothLanguages)
{
    EXPECT_EQ (UiText::problems().joinIntoString ("\n"), "");
    // An empty table would also give no problems, so this makes sure there are entries to check.
    EXPECT_GT (UiText::editorTable().size(), 20u);
}

TEST_F (ArabicEditor, NoEnglishLeftOnScreen)
{
    // The default language is Arabic. Left in Latin letters: the product, its address and version,
    // units, and names that are the same in both languages.
    auto& e = openEditor();
    e.setBounds (0, 0, 760, 506);
    juce::StringArray texts;
    collectTexts (e, texts);
    // One point in each row of the strip: y 30 lies in the bypass row and y 80 in the scale row,
    // whose boundary is y 55.
    for (auto y : {30, 80})
        texts.add (e.scaleBar->tooltipAt ({300, y}));
    texts.removeEmptyStrings();
    ASSERT_GT (texts.size(), 20);

    const char* allowed[] = {"Mirvane",
                             "mirvane.example.org",
                             "v" MIRVANE_VERSION,
                             "English",
                             "Hz",
                             "ms",
                             "MIDI",
                             "JACK",
                             "PipeWire",
                             "A4",
                             "A/B",
                             "Scala",
                             "scl",
                             "Alt",
                             "Shift"};
    // text is a copy, so stripping the allowed words leaves the collected array unchanged for the
    // message.
    for (auto text : texts)
    {
        for (auto* word : allowed)
            text = text.replace (word, "");
        // Only Latin letters fail the check, so digits, punctuation and Arabic text pass.
        EXPECT_FALSE (text.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) << text;
    }

    // And back: every one of them changes with the language.
    e.languageButton.onClick();
    juce::StringArray english;
    collectTexts (e, english);
    EXPECT_TRUE (english.contains ("Correction"));
    EXPECT_TRUE (english.contains ("Low Latency"));
    // The tooltip must be the table's current entry, not a fixed English string.
    EXPECT_EQ (e.scaleBar->tooltipAt ({300, 30}), UiText::get ("tip.bypassRow"));
}

TEST_F (ArabicEditor, StandaloneWindowTextsComeFromTheTable)
{
    WrapperTexts::install();
    EXPECT_EQ (TRANS ("Save current state..."),
               ArabicText::forDisplay (juce::String::fromUTF8 ("حفظ الإعدادات الحالية...")));
    EXPECT_EQ (TRANS ("Audio/MIDI Settings..."),
               ArabicText::forDisplay (juce::String::fromUTF8 ("إعدادات الصوت و MIDI...")));

    // The banner's label is set once, outside TRANS: relabelled where it is, and back in English.
    juce::Label banner ("notification", "Audio input is muted to avoid feedback loop");
    // The banner is made a top-level window so that relabelWindows can find it.
    banner.addToDesktop (0);
    WrapperTexts::relabelWindows();
    EXPECT_TRUE (ArabicText::hasRightToLeft (banner.getText())) << banner.getText();
    // Language 1 is English; install runs again so that TRANS uses the English texts.
    UiLang::cache().store (1);
    WrapperTexts::install();
    WrapperTexts::relabelWindows();
    EXPECT_EQ (banner.getText(), "Audio input is muted to avoid feedback loop");
    EXPECT_EQ (TRANS ("Save current state..."), "Save current state...");
    // Removing the banner keeps the window out of later tests.
    banner.removeFromDesktop();
}

TEST_F (ArabicEditor, ImageAtDefaults)
{
    auto& e = openEditor();
    EXPECT_EQ (e.rootBox.getText(), ArabicText::forDisplay (juce::String::fromUTF8 ("بوسليك")));
    editortest::expectMatchesGolden (render(), "editor_arabic_defaults");
}

TEST_F (ArabicEditor, ImageWithAModifiedMaqam)
{
    // Bayati on D, with one step switched off by hand: the box marks the name.
    auto& e = openEditor();
    setPlain (TuneParameters::root, 2.0f);
    // Combo box ids start at 1, so the entry at index i has id i + 1.
    e.maqamBox.setSelectedId (indexOf ("Bayati") + 1, juce::sendNotificationSync);
    setPlain (TuneParameters::degreeId (6), 0.0f);
    // The timer is called directly, so the box updates at once without a message loop.
    e.timerCallback();
    EXPECT_EQ (e.maqamBox.getSelectedId(), 0);
    editortest::expectMatchesGolden (render(), "editor_arabic_modified");
}
