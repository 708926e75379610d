#include "CatalogueSection.h"
#include "ModulatingTakes.h"
#include "core/Maqamat.h"
#include "editor/TunePlugin.h"
#include "editor/detect/MaqamSetting.h"
#include "engine/follow/FollowDecision.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
Detect::Candidate threadedMaqam (const char* maqam, int root)
{
    Detect::Candidate c;
    c.entries[0] = maqamIndexOf (maqam);
    c.numEntries = 1;
    c.root = root;
    c.tuningHz = 440.0;
    const auto pattern = stepPattern (kMaqamat[(size_t) c.entries[0]]);
    for (int k = 0; k < Detect::numSteps; ++k)
        c.stepEnabled[k] = pattern[(size_t) k];
    return c;
}
} // namespace

// Follow where its threads meet: the audio thread plays a Bayati take on D that moves to Saba, while
// the message thread runs the processor's tick as its timer does (the recent section from the queued
// analyses, then MaqamFollower, whose switch writes the parameters as one undo step through
// changeScaleAtRest). The engine takes the new steps at a rest, the switch happens once, and under
// ThreadSanitizer any race between the two sides is a finding.
TEST (FollowThreads, AudioThreadTakesTheSwitchAtARestWhileTheMessageThreadFollows)
{
    const double d3 = 440.0 * std::exp2 (-19.0 / 12.0);
    const auto take = ModulatingTakes::contour (
        {catalogueSection ("Bayati", d3, 40.0, 11), catalogueSection ("Saba", d3, 60.0, 12)});
    const auto audio = ModulatingTakes::render (take, 44100.0, 5);

    TunePlugin p;
    ASSERT_TRUE (MaqamSetting::apply (p, threadedMaqam ("Bayati", 2), false));
    p.undoManager.clearUndoHistory();
    p.followOn = true;
    p.liveDetection.setEnabled (true);
    constexpr int block = 512;
    p.prepareToPlay (44100.0, block);

    // The audio thread runs at most a few blocks ahead of the message thread's ticks, so the queue of
    // analyses between them never overflows, however the two are scheduled.
    std::atomic<size_t> blocksPlayed{0}, blocksTicked{0};
    std::atomic<bool> done{false};
    std::vector<size_t> changesAt; // audio thread only, read after join
    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            std::uint32_t steps = 0;
            double tonic = 0.0;
            for (size_t start = 0; start + block <= audio.size(); start += block)
            {
                while (blocksPlayed.load() > blocksTicked.load() + 8)
                    std::this_thread::yield();
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, audio.data() + start, block);
                p.processBlock (buffer, midi);
                const auto& scale = p.getEngine().scale();
                if (start > 0 && (scale.onMask() != steps || scale.tonicHz() != tonic))
                    changesAt.push_back (start);
                steps = scale.onMask();
                tonic = scale.tonicHz();
                blocksPlayed.fetch_add (1);
            }
            done.store (true);
        });

    while (!done.load())
    {
        const auto played = blocksPlayed.load();
        p.updateRecentSection();
        p.follower.tick();
        blocksTicked.store (played);
        std::this_thread::yield();
    }
    audioThread.join();

    EXPECT_EQ (p.follower.switches, 1);
    ASSERT_GE (changesAt.size(), 1u);
    const size_t restBefore = (size_t) (0.15 * 44100.0);
    for (const auto start : changesAt)
    {
        // What leaves the engine at that block was sung the latency earlier: silence there, and before.
        const size_t heard = start - std::min (start, (size_t) p.getLatencySamples());
        for (size_t i = heard - std::min (heard, restBefore); i < heard; ++i)
            ASSERT_EQ (take.hz[i], 0.0f) << "a change at " << start / 44100.0 << " s, mid-note";
    }
    EXPECT_EQ (FollowDecision::placeOf (MaqamSetting::current (p)),
               FollowDecision::placeOf (threadedMaqam ("Saba", 2)));
}
