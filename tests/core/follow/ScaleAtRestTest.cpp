#include "../StateBlobs.h"
#include "AllocationGuard.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
void setStepSwitch (TuneProcessor& p, int step, bool on)
{
    auto* param = p.apvts.getParameter ("s" + juce::String (step));
    param->setValueNotifyingHost (on ? 1.0f : 0.0f);
}

void writePlain (TuneProcessor& p, const char* id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

/** Plays seconds of a steady sung tone (or of silence) in blocks; counts allocations in processBlock. */
void playTone (TuneProcessor& p, double seconds, double hz, int block, size_t& allocations)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    static double phase = 0.0;
    for (int done = 0; done < (int) (seconds * 44100.0); done += block)
    {
        for (int i = 0; i < block; ++i)
        {
            const float v = hz > 0.0 ? (float) (0.3 * std::sin (phase) + 0.1 * std::sin (2.0 * phase)) : 0.0f;
            phase = std::fmod (phase + 2.0 * M_PI * hz / 44100.0, 2.0 * M_PI);
            buffer.setSample (0, i, v);
            buffer.setSample (1, i, v);
        }
        AllocationGuard guard;
        p.processBlock (buffer, midi);
        allocations += guard.count();
    }
}
} // namespace

// A change written through changeScaleAtRest reaches the engine only while the voice rests, steps,
// root and tuning together, and never while it is still being written; the audio thread allocates
// nothing meanwhile, Follow and detection on. Without a waiting change, a step still goes over at once
// (two blocks), mid-note, as it always did.
TEST (ScaleAtRest, AChangeWaitsForARestAndGoesOverWhole)
{
    for (const int block : {64, 512, 4096})
    {
        SCOPED_TRACE (block);
        TuneProcessor p;
        p.followOn = true;
        p.liveDetection.setEnabled (true);
        p.prepareToPlay (44100.0, block);
        size_t allocations = 0;
        playTone (p, 0.3, 220.0, block, allocations);
        const auto before = p.getEngine().scale().onMask();
        const double tonicBefore = p.getEngine().scale().tonicHz();

        // Written while a note sounds: the engine keeps the old steps and root for the whole note. The
        // audio thread runs in the middle of the write, at a rest: nothing of a half-written change goes.
        p.changeScaleAtRest (
            [&]
            {
                setStepSwitch (p, 5, true);
                EXPECT_TRUE (p.scaleChangeWaiting());
                setStepSwitch (p, 7, false);
            });
        playTone (p, 1.0, 220.0, block, allocations);
        EXPECT_FALSE (p.voiceResting.load());
        EXPECT_TRUE (p.scaleChangeWaiting());
        EXPECT_EQ (p.getEngine().scale().onMask(), before);

        p.changeScaleAtRest ([&] { writePlain (p, "root", 2.0f); });
        playTone (p, 0.5, 220.0, block, allocations);
        EXPECT_EQ (p.getEngine().scale().onMask(), before) << "still mid-note";
        EXPECT_DOUBLE_EQ (p.getEngine().scale().tonicHz(), tonicBefore) << "the root waits with the steps";

        playTone (p, 0.5, 0.0, block, allocations); // a rest
        EXPECT_TRUE (p.voiceResting.load());
        EXPECT_FALSE (p.scaleChangeWaiting());
        EXPECT_EQ (p.getEngine().scale().onMask(), (before | (1u << 5)) & ~(1u << 7));
        EXPECT_NEAR (p.getEngine().scale().tonicHz(), 440.0 * std::exp2 (-7.0 / 12.0), 1e-9);

        // An ordinary change goes over mid-note, as before.
        playTone (p, 0.3, 220.0, block, allocations);
        setStepSwitch (p, 9, true);
        playTone (p, 3.0 * block / 44100.0, 220.0, block, allocations);
        EXPECT_TRUE (p.getEngine().scale().isOn (9));
        EXPECT_EQ (allocations, 0u);
    }
}

// Follow is saved as the root attribute follow="1" and restored only from exactly that; a state
// without it (older than Follow) loads with Follow off. A state that follows switches detection on.
TEST (ScaleAtRest, FollowIsSavedAndOnlyOneMeansOn)
{
    for (const bool on : {false, true})
    {
        TuneProcessor saved;
        saved.followOn = on;
        juce::MemoryBlock blob;
        saved.getStateInformation (blob);
        TuneProcessor restored;
        restored.followOn = !on;
        restore (restored, blob);
        EXPECT_EQ (restored.followOn.load(), on);
        EXPECT_EQ (restored.liveDetection.isEnabled(), on);
        EXPECT_FALSE (restored.apvts.state.hasProperty ("follow"));
    }

    struct Case
    {
        const char* root;
        bool on;
    };
    const Case cases[] = {{R"(<PARAMS follow="1">)", true},
                          {R"(<PARAMS>)", false},
                          {R"(<PARAMS follow="0">)", false},
                          {R"(<PARAMS follow="true">)", false},
                          {R"(<PARAMS follow="1 ">)", false}};
    for (const auto& c : cases)
    {
        TuneProcessor p;
        p.followOn = true;
        restore (p, blobOf (juce::String (c.root) + R"(<PARAM id="amount" value="42"/></PARAMS>)"));
        EXPECT_EQ (p.followOn.load(), c.on) << c.root;
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("amount")->load(), 42.0f) << c.root;
    }
}
