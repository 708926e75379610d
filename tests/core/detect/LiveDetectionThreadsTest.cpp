#include "MaqamTakes.h"
#include "core/Maqamat.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

// The audio thread feeds and publishes live detection while the message thread reads it as the
// editor does: every snapshot the reader sees is one whole result (its candidates agree with their
// own root and tuning, and rounds never go back), never a mixture of two. Built under ThreadSanitizer
// too, where a race on the shared slots is a finding.
TEST (LiveDetection, ReaderSeesOnlyWholeResultsWhileAudioPublishes)
{
    MaqamTakes::Spec spec;
    for (double c : kMaqamat[(size_t) maqamIndexOf ("Rast")].cents)
        spec.degreeCents.push_back (c);
    spec.tonicHz = 220.0 * std::exp2 (-21.0 / 1200.0);
    spec.seconds = 24.0;
    spec.seed = 11;
    const auto take = MaqamTakes::render (spec);

    TuneProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.liveDetection.setEnabled (true);

    std::atomic<bool> done{false};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (size_t start = 0; start + 256 <= take.size(); start += 256)
            {
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, take.data() + start, 256);
                p.processBlock (buffer, midi);
            }
            done.store (true);
        });

    std::uint32_t lastRound = 0;
    int roundsSeen = 0, badSnapshots = 0;
    const auto check = [&]
    {
        const auto& r = p.liveDetection.latest();
        if (r.round < lastRound || r.numCandidates < 0 || r.numCandidates > Detect::maxCandidates)
            ++badSnapshots;
        roundsSeen += r.round != lastRound ? 1 : 0;
        lastRound = std::max (lastRound, r.round);
        for (int i = 0; i < std::clamp (r.numCandidates, 0, Detect::maxCandidates); ++i)
        {
            const auto& c = r.candidates[i];
            // The tonic lies on one of its quarter-tone steps of the candidate's own root and tuning.
            const double aboveRoot = 1200.0 * std::log2 (c.tonicHz / c.tuningHz) + 900.0 - 100.0 * c.root;
            const double offGrid = std::remainder (aboveRoot, 50.0);
            if (c.root < 0 || c.root > 11 || !(c.tuningHz >= 415.0 && c.tuningHz <= 466.0) ||
                std::abs (offGrid) > 0.01)
                ++badSnapshots;
        }
    };
    while (!done.load())
        check();
    audio.join();
    check();

    EXPECT_EQ (badSnapshots, 0);
    EXPECT_GT (roundsSeen, 0); // the reader really raced the writer over published rounds
}
