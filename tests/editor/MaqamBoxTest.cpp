#include "EditorTestSupport.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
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
