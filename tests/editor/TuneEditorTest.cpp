/*
 * Tests the tuning editor against a live processor through a fixture that opens and closes it. The
 * tests cover the fixed layout, captions, fonts and knob setup, and the two-way binding between
 * controls and parameters. They also cover the maqam menu and how its selection is derived from
 * the 24 step toggles, the language switch, the smoothing of the pitch needle, and repeated
 * opening and closing while an audio thread runs. Parameters are read through raw and written
 * through setPlain. Step parameters are degreeId (0..23) and bypass parameters are bypassId
 * (0..23).
 */
#include "EditorTestSupport.h"
#include "core/MaqamNames.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/TuneParameters.h"
#include "editor/ArabicText.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using juce::Rectangle;

namespace
{
// Adds helpers that compare the 24 step toggles with a catalogue entry's step pattern, and one
// that drives the menu the way a user's pick does.
struct TuneEditorTest : editortest::EditorFixture
{
    // Step values go in slots 0..23 and bypass values in slots 24..47, so a test can compare
    // either half on its own, e.g. only the bypass half after a menu choice.
    std::array<float, 48> stepAndBypassValues()
    {
        std::array<float, 48> values{};
        for (int k = 0; k < 24; ++k)
        {
            values[(size_t) k] = raw (TuneParameters::degreeId (k));
            values[(size_t) k + 24] = raw (TuneParameters::bypassId (k));
        }
        return values;
    }

    // Returns the indices of steps whose value is above 0.5, in ascending order, so the result
    // compares directly with patternSteps.
    std::vector<int> stepsOn()
    {
        std::vector<int> on;
        for (int k = 0; k < 24; ++k)
            if (raw (TuneParameters::degreeId (k)) > 0.5f)
                on.push_back (k);
        return on;
    }

    // Builds the same ascending list from a catalogue entry's pattern rather than from the
    // parameters; index is not range-checked, and callers pass 0..55.
    static std::vector<int> patternSteps (int index)
    {
        std::vector<int> on;
        const auto pattern = stepPattern (kMaqamat[(size_t) index]);
        for (int k = 0; k < 24; ++k)
            if (pattern[(size_t) k])
                on.push_back (k);
        return on;
    }

    // Writes 1 or 0 to every step from an entry's pattern without touching the menu, as host
    // automation or a restored state would.
    void setPattern (int index)
    {
        const auto pattern = stepPattern (kMaqamat[(size_t) index]);
        for (int k = 0; k < 24; ++k)
            setPlain (TuneParameters::degreeId (k), pattern[(size_t) k] ? 1.0f : 0.0f);
    }

    /** What a user's choice in the menu does: the box selects the item and notifies. */
    void choose (int index) { editor->maqamBox.setSelectedId (index + 1, juce::sendNotificationSync); }
};

/** Counts parameter changes that reach the host. */
struct ParameterChangeCounter : juce::AudioProcessorListener
{
    // Counts one for every parameter change reported to listeners, whichever parameter it is.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    int changes = 0;
};
} // namespace

TEST_F (TuneEditorTest, LayoutAtTheFixedSize)
{
    auto& e = openEditor();
    EXPECT_EQ (e.getBounds(), Rectangle<int> (0, 0, 880, 506));
    EXPECT_TRUE (e.isResizable()); // see EditorScaleTest

    // These are the exact bounds of each control at 880 x 506; each control must also be visible
    // and a direct child of the editor.
    const std::pair<juce::Component*, Rectangle<int>> expected[] = {
        {&e.titleLabel, {12, 12, 190, 30}},        {&e.versionLabel, {212, 12, 472, 30}},
        {&e.detectButton, {212, 15, 72, 24}},      {&e.languageButton, {696, 15, 60, 24}},
        {&e.lowLatencyButton, {760, 15, 106, 24}}, {&e.correctionLabel, {12, 234, 112, 16}},
        {&e.amountKnob, {18, 252, 100, 130}},      {&e.vibratoLabel, {132, 234, 88, 16}},
        {&e.vibratoKnob, {136, 252, 80, 130}},     {&e.speedLabel, {220, 234, 92, 16}},
        {&e.speedKnob, {224, 252, 84, 130}},       {&e.naturalLabel, {312, 234, 88, 16}},
        {&e.naturalKnob, {316, 252, 80, 130}},     {&e.rootLabel, {410, 234, 110, 16}},
        {&e.rootBox, {414, 252, 102, 26}},         {&e.tuningSlider, {414, 288, 102, 26}},
        {&e.scaleLabel, {530, 234, 338, 16}},      {&e.maqamBox, {534, 354, 330, 26}},
        {e.scaleBar.get(), {12, 392, 856, 102}},
    };
    for (auto& [component, bounds] : expected)
    {
        // The streamed name and bounds identify which control failed.
        EXPECT_EQ (component->getBounds(), bounds)
            << component->getName() << " at " << component->getBounds().toString();
        EXPECT_TRUE (component->isVisible());
        EXPECT_EQ (component->getParentComponent(), &e);
    }

    // These areas are computed rectangles, not components, so they are checked separately; the
    // keyboard area lies inside the scale part of the panel, spanning 534..864 across.
    EXPECT_EQ (e.meterArea(), Rectangle<int> (12, 48, 856, 176));
    EXPECT_EQ (e.panelArea(), Rectangle<int> (12, 234, 856, 150));
    EXPECT_EQ (e.keyboardArea(), Rectangle<int> (534, 254, 330, 92));
}

TEST_F (TuneEditorTest, TextsAndFonts)
{
    // Storing 1 in the language cache selects English without reading any settings file, so the
    // captions below are the English ones.
    UiLang::cache().store (1); // English
    auto& e = openEditor();
    const std::pair<juce::Label*, const char*> captions[] = {
        {&e.correctionLabel, "Correction"}, {&e.vibratoLabel, "Vibrato"}, {&e.speedLabel, "Retune Speed"},
        {&e.naturalLabel, "Natural"},       {&e.rootLabel, "Root"},       {&e.scaleLabel, "Scale"}};
    for (auto& [label, text] : captions)
    {
        EXPECT_EQ (label->getText(), text);
        EXPECT_EQ (label->getJustificationType(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 12.5f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), kLabel);
    }
    EXPECT_EQ (e.titleLabel.getText(), "Mirvane");
    EXPECT_TRUE (e.titleLabel.getFont().isBold());
    EXPECT_FLOAT_EQ (e.titleLabel.getFont().getHeight(), 18.0f);
    // Only the prefix is fixed: "v", the version macro, then the separator; the rest of the text
    // is not checked.
    EXPECT_TRUE (e.versionLabel.getText().startsWith ("v" MIRVANE_VERSION "  |  "))
        << e.versionLabel.getText();
    EXPECT_EQ (e.versionLabel.getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ (e.lowLatencyButton.getButtonText(), "Low Latency");
    EXPECT_EQ (e.lowLatencyButton.getTooltip(),
               "Low-latency mode for live monitoring (a little less clean, much less delay)");
    // The root items have ids 1..12 for names 0..11, because a ComboBox reserves id 0 for "nothing
    // selected".
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ (e.rootBox.getItemText (i), kRootNames[i]);
        EXPECT_EQ (e.rootBox.getItemId (i), i + 1);
    }
}

TEST_F (TuneEditorTest, KnobsSetUpAsDesigned)
{
    auto& e = openEditor();
    const float pi = juce::MathConstants<float>::pi;
    struct Case
    {
        juce::Slider* knob;
        float start, end;
        const char* suffix;
        juce::Colour thumb;
        bool goldArc;
    };
    // Amount, speed and natural sweep from 5π/4 to 11π/4, an arc of 3π/2, while vibrato sweeps 0
    // to 3π/2; only amount has the yellow thumb and the goldArc property.
    const Case cases[] = {{&e.amountKnob, 5 * pi / 4, 11 * pi / 4, " %", kYellow, true},
                          {&e.vibratoKnob, 0.0f, 3 * pi / 2, " %", kBlue, false},
                          {&e.speedKnob, 5 * pi / 4, 11 * pi / 4, "", kBlue, false},
                          {&e.naturalKnob, 5 * pi / 4, 11 * pi / 4, " %", kBlue, false}};
    for (auto& c : cases)
    {
        const auto rotary = c.knob->getRotaryParameters();
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, c.start);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, c.end);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (c.knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (c.knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (c.knob->getTextBoxWidth(), 74);
        EXPECT_EQ (c.knob->getTextBoxHeight(), 18);
        EXPECT_TRUE (c.knob->isTextBoxEditable());
        EXPECT_EQ (c.knob->getTextValueSuffix(), c.suffix);
        EXPECT_EQ (c.knob->findColour (juce::Slider::thumbColourId), c.thumb);
        EXPECT_EQ ((bool) c.knob->getProperties().getWithDefault ("goldArc", false), c.goldArc);
    }

    // The shown texts at the defaults: "speed" speaks its own unit.
    EXPECT_EQ (e.amountKnob.getTextFromValue (e.amountKnob.getValue()), "100.0 %");
    // Speed has no suffix, so the "ms" in its text comes from its own value-to-text conversion.
    EXPECT_EQ (e.vibratoKnob.getTextFromValue (e.vibratoKnob.getValue()), "0.0 %");
    EXPECT_EQ (e.speedKnob.getTextFromValue (e.speedKnob.getValue()), "4 ms");
    EXPECT_EQ (e.naturalKnob.getTextFromValue (e.naturalKnob.getValue()), "0.0 %");
    EXPECT_EQ (e.tuningSlider.getTextFromValue (e.tuningSlider.getValue()), "A4 440.0 Hz");
    // The Mix text carries a name ahead of the value, so only the value part is matched.
    EXPECT_TRUE (e.mixSlider.getTextFromValue (e.mixSlider.getValue()).contains ("100.0 %"));
    EXPECT_EQ (e.tuningSlider.getSliderStyle(), juce::Slider::LinearBar);
    EXPECT_TRUE (e.lowLatencyButton.getClickingTogglesState());
}

TEST_F (TuneEditorTest, ControlsAndParametersFollowEachOther)
{
    auto& e = openEditor();
    using namespace TuneParameters;

    // Control -> parameter.
    e.amountKnob.setValue (42.5, juce::sendNotificationSync);
    e.vibratoKnob.setValue (12.0, juce::sendNotificationSync);
    e.speedKnob.setValue (50.0, juce::sendNotificationSync);
    e.naturalKnob.setValue (65.0, juce::sendNotificationSync);
    e.tuningSlider.setValue (432.0, juce::sendNotificationSync);
    // Root id 10 maps to parameter value 9, and later parameter 2 maps back to id 3: ids are index
    // + 1.
    e.rootBox.setSelectedId (10, juce::sendNotificationSync);
    e.lowLatencyButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (raw (amount), 42.5f);
    EXPECT_FLOAT_EQ (raw (vibrato), 12.0f);
    EXPECT_FLOAT_EQ (raw (speed), 50.0f);
    EXPECT_FLOAT_EQ (raw (natural), 65.0f);
    EXPECT_NEAR (raw (tuning), 432.0f, 1e-3f);
    EXPECT_EQ (raw (root), 9.0f);
    EXPECT_EQ (raw (lowLatency), 1.0f);
    // The speed text runs against the value: 50 shows "100 ms" and 100 shows "0 ms".
    EXPECT_EQ (e.speedKnob.getTextFromValue (e.speedKnob.getValue()), "100 ms");

    // Parameter -> control (host automation, restored state).
    setPlain (amount, 7.0f);
    setPlain (vibrato, 99.0f);
    setPlain (speed, 100.0f);
    setPlain (natural, 30.0f);
    setPlain (tuning, 466.0f);
    setPlain (root, 2.0f);
    setPlain (lowLatency, 0.0f);
    // A direct parameter write must move each control at once, without a timer tick, because these
    // checks follow immediately.
    EXPECT_NEAR (e.amountKnob.getValue(), 7.0, 1e-4);
    EXPECT_NEAR (e.vibratoKnob.getValue(), 99.0, 1e-4);
    EXPECT_NEAR (e.speedKnob.getValue(), 100.0, 1e-4);
    EXPECT_NEAR (e.naturalKnob.getValue(), 30.0, 1e-4);
    EXPECT_NEAR (e.tuningSlider.getValue(), 466.0, 1e-3);
    EXPECT_EQ (e.rootBox.getSelectedId(), 3);
    EXPECT_FALSE (e.lowLatencyButton.getToggleState());
    EXPECT_EQ (e.speedKnob.getTextFromValue (e.speedKnob.getValue()), "0 ms");
}

// Walks the menu tree in both languages: every top item must be a family submenu, and the leaves
// across all submenus must carry ids 1..56 in catalogue order, so the n-th leaf met is entry n -
// 1.
TEST_F (TuneEditorTest, MaqamMenuHasElevenFamiliesInCatalogueOrder)
{
    for (bool english : {false, true})
    {
        UiLang::cache().store (english ? 1 : 0);
        auto& e = openEditor();

        std::vector<juce::String> families;
        int expectedIndex = 0;
        // This iterator visits only the top level; each submenu is walked by the inner iterator.
        for (juce::PopupMenu::MenuItemIterator it (*e.maqamBox.getRootMenu()); it.next();)
        {
            auto& item = it.getItem();
            ASSERT_NE (item.subMenu, nullptr) << "only family submenus at the top";
            EXPECT_TRUE (item.isEnabled);
            families.push_back (item.text);
            for (juce::PopupMenu::MenuItemIterator sub (*item.subMenu); sub.next();)
            {
                auto& entryItem = sub.getItem();
                // Guards the kMaqamat lookup below: a 57th leaf would index past the catalogue.
                ASSERT_LT (expectedIndex, 56);
                const auto& entry = kMaqamat[(size_t) expectedIndex];
                EXPECT_EQ (entryItem.itemID, expectedIndex + 1);
                // Names as musicians say them: "Suznak" in Rast's submenu, not "Rast Suznak".
                EXPECT_EQ (entryItem.text,
                           ArabicText::forDisplay (MaqamNames::shown (expectedIndex, english)));
                // The family caption is compared against every entry inside it, so the entries of
                // one family must be contiguous in the catalogue.
                EXPECT_EQ (item.text, ArabicText::forDisplay (juce::String::fromUTF8 (
                                          english ? entry.familyEn : entry.familyAr)));
                EXPECT_TRUE (entryItem.isEnabled);
                EXPECT_FALSE (entryItem.isTicked);
                ++expectedIndex;
            }
        }
        EXPECT_EQ (expectedIndex, 56);
        ASSERT_EQ (families.size(), 11u);
        if (english)
            EXPECT_EQ (families,
                       (std::vector<juce::String>{"Rast", "Bayati", "Saba", "Hijaz", "Kurd", "Nahawand",
                                                  "Nawa Athar", "Ajam", "Sikah", "Yemeni", "Other"}));
        else
            EXPECT_EQ (families[0], ArabicText::forDisplay (juce::String::fromUTF8 ("راست")));
        // Closing here lets the next pass open a fresh editor that reads the newly stored
        // language.
        closeEditor();
    }
}

// Root and some bypasses are first set away from their defaults, so a menu choice that reset them
// would show up.
TEST_F (TuneEditorTest, ChoosingAMaqamWritesItsStepsAndLeavesBypassAndRoot)
{
    auto& e = openEditor();
    setPlain (TuneParameters::root, 7.0f);
    for (int k : {0, 5, 13, 23})
        setPlain (TuneParameters::bypassId (k), 1.0f);
    const auto before = stepAndBypassValues();

    // The indices include both ends, 0 and 55, and come in no fixed order, so each choice replaces
    // a different pattern.
    for (int index : {55, 0, 5, 16, 42, 53})
    {
        choose (index);
        // The maqam parameter holds the 0-based index, while the box id is index + 1.
        EXPECT_EQ (raw (TuneParameters::maqam), (float) index);
        EXPECT_EQ (stepsOn(), patternSteps (index)) << "entry " << index;
        const auto after = stepAndBypassValues();
        // Only slots 24..47 are compared, because the steps are meant to change.
        EXPECT_TRUE (std::equal (before.begin() + 24, before.end(), after.begin() + 24))
            << "bypasses untouched";
        EXPECT_EQ (raw (TuneParameters::root), 7.0f);
        EXPECT_EQ (e.currentMaqamIndex(), index);
    }
}

// Opening, closing and reopening the editor must write nothing, even when the stored index and the
// toggles disagree.
TEST_F (TuneEditorTest, OpeningTheEditorWritesNoParameter)
{
    ParameterChangeCounter counter;
    processor.addListener (&counter);
    setPlain (TuneParameters::maqam, 30.0f); // toggles match no entry
    // The counter is reset after the setup write, so only changes made by the editor itself are
    // counted.
    counter.changes = 0;
    const auto before = stepAndBypassValues();

    openEditor();
    closeEditor();
    openEditor();
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (stepAndBypassValues(), before);
    EXPECT_EQ (raw (TuneParameters::maqam), 30.0f);
    processor.removeListener (&counter);
}

// On opening, the box selects the stored index if that entry's pattern equals the toggles,
// otherwise an entry whose pattern does, and otherwise shows the stored entry marked " *" with no
// id selected.
TEST_F (TuneEditorTest, SelectorShowsTheEntryTheTogglesMatch)
{
    struct Case
    {
        int stored;
        std::vector<int> patternOf; // which entry's steps are on; empty = no entry's
        int shown;
    };
    const Case cases[] = {
        {42, {42}, 42},                 // stored entry matches
        {8, {8}, 8},                    // entry 8 shares its steps with 0 and 7: the stored one wins
        {7, {0}, 7},    {30, {29}, 29}, // 29 (Kurd) and 22 (Hijazkar Kurd) share steps: the family's own
        {5, {0}, 0},    {17, {}, 17},   // matches nothing: the stored entry, marked as changed
        {55, {}, 55},
    };
    for (auto& c : cases)
    {
        setPlain (TuneParameters::maqam, (float) c.stored);
        // The toggles from setSteps ({1, 2, 3}) match no entry, so these cases take the fallback
        // path.
        if (c.patternOf.empty())
            setSteps ({1, 2, 3});
        else
            setPattern (c.patternOf[0]);

        auto& e = openEditor();
        EXPECT_EQ (e.currentMaqamIndex(), c.shown) << "stored " << c.stored;
        if (c.patternOf.empty())
        {
            // Id 0 means nothing is selected; the box text is then set directly to the stored
            // entry's shaped name followed by " *".
            EXPECT_EQ (e.maqamBox.getSelectedId(), 0) << "stored " << c.stored;
            EXPECT_EQ (e.maqamBox.getText(),
                       ArabicText::forDisplay (MaqamNames::shown (c.shown, false) + " *"));
        }
        else
            EXPECT_EQ (e.maqamBox.getSelectedId(), c.shown + 1) << "stored " << c.stored;
    }
}

// Entry 8 shares its steps with entries 0 and 7, so only the stored index can bring entry 8 back
// on reopening; 9 is its id.
TEST_F (TuneEditorTest, ChosenEntry8IsShownAgainAfterReopening)
{
    openEditor();
    choose (8);
    closeEditor();
    EXPECT_EQ (openEditor().maqamBox.getSelectedId(), 9);
}

TEST_F (TuneEditorTest, OutsideChangesMoveTheSelectorAtTheNextTickAndRewriteNothing)
{
    auto& e = openEditor();
    // At the defaults the box shows entry 42, which is id 43.
    ASSERT_EQ (e.maqamBox.getSelectedId(), 43);
    setPlain (TuneParameters::maqam, 3.0f);
    setPattern (3);
    // Outside changes are picked up only by the timer; timerCallback is called directly as one
    // tick.
    e.timerCallback();
    EXPECT_EQ (e.maqamBox.getSelectedId(), 4);
    // Moving the box on a tick must not write the chosen entry's pattern back to the toggles.
    EXPECT_EQ (stepsOn(), patternSteps (3)) << "nothing rewrote the toggles";
}

TEST_F (TuneEditorTest, LanguageButtonSwitchesMenuKeepsSelectionAndStoresTheChoice)
{
    auto& e = openEditor();
    const auto shapedArabicName = [] (int i)
    { return ArabicText::forDisplay (MaqamNames::shown (i, false)); };

    // No file: Arabic, and nothing written by merely opening.
    EXPECT_EQ (e.languageButton.getButtonText(), "English");
    EXPECT_EQ (e.maqamBox.getText(), shapedArabicName (42));
    // Reading the language when no settings file exists must not create one.
    EXPECT_FALSE (UiLang::file().exists());

    choose (11);
    // The button names the language it switches to: "English" while in Arabic, and the Arabic
    // label while in English.
    e.languageButton.onClick();
    EXPECT_TRUE (UiLang::english());
    EXPECT_EQ (e.languageButton.getButtonText(), ArabicText::forDisplay (juce::String::fromUTF8 ("عربي")));
    // The selected id survives the rebuild of the menu in the other language.
    EXPECT_EQ (e.maqamBox.getSelectedId(), 12);
    EXPECT_EQ (e.maqamBox.getText(), "Muhayyar"); // as musicians say it
    EXPECT_EQ (juce::JSON::parse (UiLang::file()).getProperty ("lang", {}).toString(), "en");

    e.languageButton.onClick();
    EXPECT_FALSE (UiLang::english());
    EXPECT_EQ (e.languageButton.getButtonText(), "English");
    EXPECT_EQ (e.maqamBox.getSelectedId(), 12);
    EXPECT_EQ (e.maqamBox.getText(), shapedArabicName (11));
    const auto text = UiLang::file().loadFileAsString();
    EXPECT_EQ (juce::JSON::parse (text).getProperty ("lang", {}).toString(), "ar");
    // The settings file is written with CR LF line ends, as UiLangTest checks in detail.
    EXPECT_TRUE (text.contains ("\r\n"));

    // Switching never touches the parameters.
    EXPECT_EQ (raw (TuneParameters::maqam), 11.0f);
    EXPECT_EQ (stepsOn(), patternSteps (11));

    // A new editor in a new process reads the stored choice.
    closeEditor();
    // Storing -1 empties the in-process cache, so the next read goes to the file, as a new process
    // would.
    UiLang::cache().store (-1);
    EXPECT_EQ (openEditor().languageButton.getButtonText(), "English");
}

TEST_F (TuneEditorTest, EnglishFileGivesEnglishMenu)
{
    UiLang::file().getParentDirectory().createDirectory();
    UiLang::file().replaceWithText (R"({"lang": "en"})");
    auto& e = openEditor();
    // With "en" stored in the file, the default entry 42 shows in English from the first open.
    EXPECT_EQ (e.maqamBox.getText(), "Sikah");
    EXPECT_EQ (e.languageButton.getButtonText(), ArabicText::forDisplay (juce::String::fromUTF8 ("عربي")));
}

TEST_F (TuneEditorTest, LoadPresetIgnoresIndicesOutsideTheCatalogue)
{
    auto& e = openEditor();
    const auto before = stepAndBypassValues();
    // Indices below 0 or at 56 and above are ignored, so no step or bypass value changes.
    for (int index : {-1, 56, 1000})
        e.loadPreset (index);
    EXPECT_EQ (stepAndBypassValues(), before);
}

// While voiced, each tick moves smoothedCents a quarter of the remaining way to readoutCents: 0 →
// 10 → 17.5 → 23.125, so after n ticks it is 40·(1 − 0.75^n).
TEST_F (TuneEditorTest, TimerMovesTheNeedleAQuarterOfTheWayAndDecaysWhenUnvoiced)
{
    auto& e = openEditor();
    processor.readoutVoiced = true;
    processor.readoutCents = 40.0f;
    float expected = 0.0f;
    for (int tick = 0; tick < 6; ++tick)
    {
        e.timerCallback();
        expected += (40.0f - expected) * 0.25f;
        EXPECT_FLOAT_EQ (e.smoothedCents, expected) << "tick " << tick;
    }
    EXPECT_NEAR (e.smoothedCents, 40.0f * (1.0f - std::pow (0.75f, 6.0f)), 1e-4f);

    // Unvoiced: back toward 0 whatever readoutCents still holds.
    processor.readoutVoiced = false;
    for (int tick = 0; tick < 4; ++tick)
    {
        const float previous = e.smoothedCents;
        e.timerCallback();
        // Unvoiced, the target is 0, so the same rule multiplies the value by 0.75 on each tick.
        EXPECT_FLOAT_EQ (e.smoothedCents, previous * 0.75f);
    }
    for (int tick = 0; tick < 200; ++tick)
        e.timerCallback();
    EXPECT_NEAR (e.smoothedCents, 0.0f, 1e-6f);
}

TEST_F (TuneEditorTest, OpenAndCloseManyTimesWhileAudioRuns)
{
    constexpr int blockSize = 256;
    // The processor is prepared before the audio thread starts, so processBlock never runs
    // unprepared.
    processor.setPlayConfigDetails (2, 2, 44100.0, blockSize);
    processor.prepareToPlay (44100.0, blockSize);

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    // The audio thread feeds a 220 Hz sine at 0.3 amplitude on both channels, block after block,
    // until stop is set; blocks counts the blocks processed.
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (!stop.load())
            {
                for (int i = 0; i < blockSize;
                     ++i, phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / 44100.0)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, 0.3f * (float) std::sin (phase));
                processor.processBlock (buffer, midi);
                ++blocks;
            }
        });

    for (int round = 0; round < 40; ++round)
    {
        auto& e = openEditor();
        // SafePointers turn null when their component is deleted, so after closeEditor they prove
        // the editor, the scale bar and the graph were destroyed.
        juce::Component::SafePointer<juce::Component> editorAlive (&e), barAlive (e.scaleBar.get()),
            graphAlive (e.pitchGraph.get());
        // The pitch graph: switched on in round 1 of every four, so round 2 opens with it shown, and off in
        // round 3; the audio thread fills its queue while the editor drains it.
        if (round % 4 == 1 || round % 4 == 3)
        {
            e.graphButton.setToggleState (!e.graphButton.getToggleState(), juce::dontSendNotification);
            e.graphButton.onClick();
        }
        for (int tick = 0; tick < 3; ++tick)
            e.timerCallback();
        render();
        // Each round writes a maqam and a root while audio runs; round % 56 and 1 + round % 12
        // stay within the valid ids.
        choose (round % 56);
        e.rootBox.setSelectedId (1 + round % 12, juce::sendNotificationSync);
        closeEditor();
        EXPECT_EQ (editorAlive.getComponent(), nullptr);
        EXPECT_EQ (barAlive.getComponent(), nullptr);
        EXPECT_EQ (graphAlive.getComponent(), nullptr);
        // The processor must also drop its pointer to the active editor.
        EXPECT_EQ (processor.getActiveEditor(), nullptr);
    }

    // Let the audio thread run a little more with no editor, then stop it.
    const int seen = blocks.load();
    // Waits for ten more blocks after the last close, so audio keeps running with no editor open.
    while (blocks.load() < seen + 10)
        std::this_thread::yield();
    stop = true;
    audio.join();
    processor.releaseResources();
    EXPECT_GT (blocks.load(), 10);
}
