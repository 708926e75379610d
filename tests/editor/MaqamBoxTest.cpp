#include "EditorTestSupport.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "editor/ArabicText.h"
#include "editor/text/UiText.h"

#include <gtest/gtest.h>

namespace
{
struct MaqamBox : editortest::EditorFixture
{
    MaqamBox() { UiLang::cache().store (1); } // English names are easier to read in failures

    int indexOf (const char* nameEn)
    {
        const int index = maqamIndexOf (nameEn);
        if (index < 0)
            throw std::runtime_error ("no maqam " + std::string (nameEn));
        return index;
    }

    void choose (int index) { editor->maqamBox.setSelectedId (index + 1, juce::sendNotificationSync); }

    bool stepOn (int k) { return raw (TuneParameters::degreeId (k)) > 0.5f; }
};
} // namespace

TEST_F (MaqamBox, HandChangesAreMarkedAndChoosingTheEntryAgainRestoresItsSteps)
{
    auto& e = openEditor();
    const int bayati = indexOf ("Bayati");
    choose (bayati);
    ASSERT_EQ (e.maqamBox.getText(), "Bayati");
    ASSERT_TRUE (stepOn (3)); // Bayati's second degree, a quarter tone

    // A step switched by hand, as a click on the strip does.
    setPlain (TuneParameters::degreeId (3), 0.0f);
    e.timerCallback();
    EXPECT_EQ (e.maqamBox.getText(), "Bayati *");
    EXPECT_EQ (e.maqamBox.getSelectedId(), 0);
    EXPECT_EQ (e.maqamBox.getTooltip(), "steps changed by hand");

    choose (bayati);
    EXPECT_TRUE (stepOn (3));
    EXPECT_EQ (e.maqamBox.getText(), "Bayati");
    EXPECT_EQ (e.maqamBox.getTooltip(), UiText::get ("tip.maqam"));
}

TEST_F (MaqamBox, StepsOfAnotherEntryShowThatEntry)
{
    auto& e = openEditor();
    choose (indexOf ("Bayati"));
    const auto rast = stepPattern (kMaqamat[(size_t) indexOf ("Rast")]);
    for (int k = 0; k < kNumSteps; ++k)
        setPlain (TuneParameters::degreeId (k), rast[(size_t) k] ? 1.0f : 0.0f);
    e.timerCallback();
    EXPECT_EQ (e.maqamBox.getText(), "Rast");
    EXPECT_EQ (e.maqamBox.getSelectedId(), indexOf ("Rast") + 1);
}

TEST_F (MaqamBox, EveryControlFollowsALoadedState)
{
    // A state saved with other settings, loaded while the editor is open (Options > Load a saved state).
    TuneProcessor other;
    const int hijaz = indexOf ("Hijaz");
    auto set = [&] (const juce::String& id, float plain)
    {
        auto* p = other.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    set (TuneParameters::maqam, (float) hijaz);
    const auto pattern = stepPattern (kMaqamat[(size_t) hijaz]);
    for (int k = 0; k < kNumSteps; ++k)
        set (TuneParameters::degreeId (k), pattern[(size_t) k] ? 1.0f : 0.0f);
    set (TuneParameters::root, 2.0f);
    set (TuneParameters::amount, 40.0f);
    set (TuneParameters::tuning, 432.0f);
    set (TuneParameters::lowLatency, 1.0f);
    juce::MemoryBlock saved;
    other.getStateInformation (saved);

    auto& e = openEditor();
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    e.timerCallback();
    EXPECT_EQ (e.maqamBox.getText(), "Hijaz");
    EXPECT_EQ (e.rootBox.getText(), "D");
    EXPECT_NEAR (e.amountKnob.getValue(), 40.0, 1e-3);
    EXPECT_NEAR (e.tuningSlider.getValue(), 432.0, 1e-3);
    EXPECT_TRUE (e.lowLatencyButton.getToggleState());
}

TEST_F (MaqamBox, SharedStepsShowTheSimplestEntryAndNameTheOthersInTheTooltip)
{
    // Steps set by hand, one by one, to those of an entry whose steps others share; the stored choice
    // (Sikah) matches none of them.
    struct Case
    {
        const char* steps;    ///< the entry whose steps are set
        const char* shown;    ///< what the box shows
        const char* alsoName; ///< one of the others the tooltip names
    };
    const Case cases[] = {
        {"Hijazkar Kurd", "Kurd", "Hijazkar Kurd"}, // the family's own entry
        {"Nahawand Farahfaza", "Nahawand", "Nahawand Farahfaza"},
        {"Rahat al-Arwah", "Huzam", "Rahat al-Arwah"}, // one word before two
        {"Shadd Araban", "Hijazkar", "Shadd Araban"},  // equals in the catalogue's order
        {"Rast Kirdan", "Rast", "Rast Kirdan"},
    };
    auto& e = openEditor();
    e.rootBox.setSelectedId (5, juce::sendNotificationSync); // E
    for (const auto& c : cases)
    {
        choose (indexOf ("Sikah"));
        const auto pattern = stepPattern (kMaqamat[(size_t) indexOf (c.steps)]);
        for (int k = 0; k < kNumSteps; ++k)
            setPlain (TuneParameters::degreeId (k), pattern[(size_t) k] ? 1.0f : 0.0f);
        e.timerCallback();
        EXPECT_EQ (e.maqamBox.getText(), c.shown) << c.steps;
        EXPECT_TRUE (e.maqamBox.getTooltip().startsWith (UiText::get ("tip.maqam"))) << c.steps;
        EXPECT_TRUE (e.maqamBox.getTooltip().contains (c.alsoName))
            << c.steps << ": " << e.maqamBox.getTooltip();
        EXPECT_FALSE (e.maqamBox.getTooltip().contains (juce::String (c.shown) + ",")) << "not itself";
    }

    // Chosen from the menu, an entry keeps its own name; the simpler one is named in the tooltip.
    choose (indexOf ("Hijazkar Kurd"));
    EXPECT_EQ (e.maqamBox.getText(), "Hijazkar Kurd");
    EXPECT_TRUE (e.maqamBox.getTooltip().contains ("Kurd"));
    // An entry no other shares has the plain tooltip.
    choose (indexOf ("Saba"));
    EXPECT_EQ (e.maqamBox.getTooltip(), UiText::get ("tip.maqam"));
}

TEST_F (MaqamBox, ArabicNamesLeaveOutTheFamilyWhereMusiciansDo)
{
    UiLang::cache().store (0);
    auto& e = openEditor();
    e.applyLanguage();
    choose (indexOf ("Rast Suznak"));
    EXPECT_EQ (e.maqamBox.getText(), ArabicText::forDisplay (juce::String::fromUTF8 ("سوزناك")));
    choose (indexOf ("Sikah Huzam"));
    EXPECT_EQ (e.maqamBox.getText(), ArabicText::forDisplay (juce::String::fromUTF8 ("هزام")));
    choose (indexOf ("Hijazkar Kurd")); // a name musicians say whole
    EXPECT_EQ (e.maqamBox.getText(), ArabicText::forDisplay (juce::String::fromUTF8 ("حجاز كار كرد")));
}
