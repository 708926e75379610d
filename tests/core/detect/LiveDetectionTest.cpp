#include "AllocationGuard.h"
#include "MaqamTakes.h"
#include "core/Maqamat.h"
#include "core/TuneProcessor.h"
#include "core/detect/DetectCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Runs a stereo copy of a mono take through the processor in blocks of 256. */
void play (TuneProcessor& p, const std::vector<float>& take, size_t& allocations)
{
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    for (size_t start = 0; start + 256 <= take.size(); start += 256)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, take.data() + start, 256);
        AllocationGuard guard;
        p.processBlock (buffer, midi);
        allocations += guard.count();
    }
}
} // namespace

// With Detect on, the processor feeds its own analyses to the detector on the audio thread without
// allocating, and the editor's snapshot proposes the take's maqam, root and tuning; off, nothing is
// published; on again, it starts from nothing.
TEST (LiveDetection, ProcessorDetectsWhatItHearsWithoutAllocating)
{
    const int hijaz = maqamIndexOf ("Hijaz");
    MaqamTakes::Spec spec;
    for (double c : kMaqamat[(size_t) hijaz].cents)
        spec.degreeCents.push_back (c);
    spec.tonicHz = 196.0 * std::exp2 (13.0 / 1200.0); // G, 13 cents sharp
    spec.seconds = 50.0; // a live round takes a few seconds: the last one has heard most of it
    spec.seed = 3;
    const auto take = MaqamTakes::render (spec);

    TuneProcessor p;
    p.prepareToPlay (44100.0, 256);
    size_t allocations = 0;
    play (p, take, allocations); // Detect off: nothing is published
    EXPECT_EQ (p.liveDetection.latest().numCandidates, 0);
    EXPECT_EQ (p.liveDetection.latest().stableSeconds, 0.0);

    p.liveDetection.setEnabled (true);
    play (p, take, allocations);
    EXPECT_EQ (allocations, 0u);
    const auto& result = p.liveDetection.latest();
    ASSERT_GT (result.numCandidates, 0);
    const auto& best = result.candidates[0];
    bool hijazInTopThree = false; // step-set accuracy is the benchmark's business; the tonic must be right
    for (int i = 0; i < std::min (3, result.numCandidates); ++i)
        for (int n = 0; n < result.candidates[i].numEntries; ++n)
            hijazInTopThree = hijazInTopThree || result.candidates[i].entries[n] == hijaz;
    EXPECT_TRUE (hijazInTopThree);
    EXPECT_EQ (best.root, 7);
    // Notes scatter by +-15 cents (8.7 c standard deviation); a few dozen of them fix the reference
    // to about 1.6 c: 6 c is nearly four deviations.
    EXPECT_NEAR (1200.0 * std::log2 (best.tuningHz / 440.0), 13.0, 6.0);

    p.liveDetection.setEnabled (false);
    p.liveDetection.setEnabled (true);
    play (p, std::vector<float> (take.begin(), take.begin() + 44100), allocations); // one second
    EXPECT_EQ (p.liveDetection.latest().numCandidates, 0);
    EXPECT_LT (p.liveDetection.latest().stableSeconds, 1.0);
}

// Before it proposes anything, the detector publishes how much steady pitch it has heard, so that the
// panel can count toward what it needs instead of saying only "Listening".
TEST (LiveDetection, SteadySecondsArePublishedBeforeTheFirstProposal)
{
    MaqamTakes::Spec spec;
    for (double c : kMaqamat[(size_t) maqamIndexOf ("Rast")].cents)
        spec.degreeCents.push_back (c);
    spec.tonicHz = 220.0;
    spec.seconds = 30.0;
    spec.seed = 5;
    const auto take = MaqamTakes::render (spec);

    TuneProcessor p;
    p.prepareToPlay (44100.0, 256);
    p.liveDetection.setEnabled (true);
    size_t allocations = 0;
    double heardBeforeProposal = 0.0, previous = 0.0;
    int firstProposalSecond = -1;
    for (int second = 0; second < 30 && firstProposalSecond < 0; ++second)
    {
        play (p, std::vector<float> (take.begin() + second * 44100, take.begin() + (second + 1) * 44100),
              allocations);
        const auto& r = p.liveDetection.latest();
        EXPECT_GE (r.stableSeconds, previous) << "second " << second << ": the count never goes back";
        previous = r.stableSeconds;
        if (r.numCandidates > 0)
            firstProposalSecond = second;
        else
            heardBeforeProposal = r.stableSeconds;
    }
    ASSERT_GE (firstProposalSecond, 0) << "proposes within 30 s";
    EXPECT_GT (heardBeforeProposal, 1.0)
        << "progress was shown before the first proposal (at " << firstProposalSecond << " s)";
    EXPECT_LT (heardBeforeProposal, p.liveDetection.stableSecondsNeeded() + 1e-9);
}
