#include "AllocationGuard.h"
#include "CatalogueSection.h"
#include "ModulatingTakes.h"
#include "core/Maqamat.h"
#include "editor/TunePlugin.h"
#include "editor/detect/MaqamSetting.h"
#include "engine/follow/FollowDecision.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** The place of a catalogue entry on a root (A4 = 440). */
std::uint32_t placeOfEntry (const char* maqam, int root)
{
    const auto pattern = stepPattern (kMaqamat[(size_t) maqamIndexOf (maqam)]);
    Detect::Candidate c;
    for (int k = 0; k < Detect::numSteps; ++k)
        c.stepEnabled[k] = pattern[(size_t) k];
    c.root = root;
    return FollowDecision::placeOf (c);
}

std::uint32_t appliedPlace (TunePlugin& p)
{
    return FollowDecision::placeOf (MaqamSetting::current (p));
}

void setMaqamByHand (TunePlugin& p, const char* maqam, int root)
{
    Detect::Candidate c;
    c.entries[0] = maqamIndexOf (maqam);
    c.numEntries = 1;
    c.root = root;
    c.tuningHz = 440.0;
    ASSERT_TRUE (MaqamSetting::apply (p, c, false));
}
} // namespace

// A Bayati take on D that moves to Saba on D, Follow on: the processor follows to Saba by itself, at a
// rest (the engine's steps and root never change while a note sounds: the sung contour is silent over
// the 150 ms before what the engine puts out at each change), with no allocation on the audio thread;
// the switch is one undo step.
TEST (Follow, FollowsAModulationAtARestAsOneUndoStep)
{
    const double d3 = 440.0 * std::exp2 (-19.0 / 12.0);
    const auto take = ModulatingTakes::contour (
        {catalogueSection ("Bayati", d3, 40.0, 11), catalogueSection ("Saba", d3, 60.0, 12)});
    const auto audio = ModulatingTakes::render (take, 44100.0, 5);

    TunePlugin p;
    setMaqamByHand (p, "Bayati", 2);
    p.undoManager.clearUndoHistory();
    p.followOn = true;
    p.liveDetection.setEnabled (true);
    const int block = 512;
    p.prepareToPlay (44100.0, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t allocations = 0;
    int changes = 0;
    std::uint32_t steps = 0;
    double tonic = 0.0;
    const size_t tick = 4410, restBefore = (size_t) (0.15 * 44100.0);
    for (size_t start = 0; start + block <= audio.size(); start += block)
    {
        if (start / tick != (start + block) / tick) // the processor's message-thread tick, 10 Hz
        {
            p.updateRecentSection();
            p.follower.tick();
        }
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio.data() + start, block);
        {
            AllocationGuard guard;
            p.processBlock (buffer, midi);
            allocations += guard.count();
        }
        const auto& scale = p.getEngine().scale();
        if (start == 0 || (scale.onMask() == steps && scale.tonicHz() == tonic))
        {
            steps = scale.onMask(); // the first block gives the engine its scale
            tonic = scale.tonicHz();
            continue;
        }
        ++changes;
        steps = scale.onMask();
        tonic = scale.tonicHz();
        // What leaves the engine at the block's start was sung the latency earlier: silence there, and
        // for 150 ms before it.
        const size_t heard = start - std::min (start, (size_t) p.getLatencySamples());
        for (size_t i = heard - std::min (heard, restBefore); i < heard; ++i)
            ASSERT_EQ (take.hz[i], 0.0f) << "a change at " << start / 44100.0 << " s, mid-note";
        EXPECT_GT (start / 44100.0, take.startSeconds[1]) << "a switch inside the Bayati section";
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (p.follower.switches, 1);
    EXPECT_GE (changes, 1);
    EXPECT_EQ (appliedPlace (p), placeOfEntry ("Saba", 2));

    p.undoManager.undo();
    EXPECT_EQ (appliedPlace (p), placeOfEntry ("Bayati", 2)) << "one undo step";
}
