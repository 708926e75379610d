#include "Fnv1aDigest.h"
#include "TestSignals.h"
#include "engine/PeriodTracker.h"
#include "engine/TrackerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// On steady tones the noise rules change nothing: the tracker's outputs are bit for bit those of the tracker
// without them, which are in turn those of the tracker before the rules existed (digests recorded from it).
namespace
{
/** The tone set of the tracker's accuracy test: sines and bright harmonic tones at two rates; in low latency
    the harmonic tones up to 587 Hz; two periods of a whole number of strides. */
struct ToneGroup
{
    double rate;
    bool harmonic;
    bool lowLatency;
};

std::vector<double> frequenciesOf (const ToneGroup& g)
{
    const double spread[] = {70,  82.4, 98,  123.5, 147, 185, 220, 262, 330,
                             392, 440,  523, 587,   660, 784, 880, 988, 1000};
    std::vector<double> hz;
    for (double f : spread)
        if (!g.lowLatency || !g.harmonic || f <= 587.0)
            hz.push_back (f);
    if (g.rate == 44100.0 && g.harmonic && !g.lowLatency)
        hz.insert (hz.end(), {44100.0 / 45.0, 44100.0 / 48.0});
    return hz;
}

/** Every analysis's outputs (valid flag, output period, confidence, accepted period) over 0.4 s of each tone
    of the group, driven as the shifter drives the tracker. */
std::uint64_t digestOf (const ToneGroup& g, bool noiseRules, unsigned int& ruleChanges)
{
    Fnv1aDigest digest;
    ruleChanges = 0;
    for (double hz : frequenciesOf (g))
    {
        const int n = (int) (0.4 * g.rate);
        const auto x =
            g.harmonic ? TestSignals::harmonicTone (hz, g.rate, n) : TestSignals::sine (hz, g.rate, n);
        TrackerRun run;
        run.prepare (g.rate, g.lowLatency);
        run.tracker.noiseRules = noiseRules;
        run.push (x.data(), (int) x.size(),
                  [&] (const PeriodTracker& t, long long)
                  {
                      const unsigned char valid = t.outputValid ? 1 : 0;
                      digest.add (&valid, 1);
                      digest.add (&t.outputPeriod, sizeof (double));
                      digest.add (&t.confidence, sizeof (double));
                      digest.add (&t.acceptedPeriod, sizeof (double));
                  });
        ruleChanges += run.tracker.noiseRuleChanges;
    }
    return digest.value;
}
} // namespace

TEST (PeriodTrackerNoiseRules, SteadyTonesStayBitIdentical)
{
    struct Case
    {
        ToneGroup group;
        std::uint64_t recorded; // the tracker before the noise rules (commit bdb99fd), this same digest
    };
    const Case table[] = {
        {{44100.0, false, false}, 0x31c624de878d8b2aull}, {{44100.0, true, false}, 0xc509a197f0092626ull},
        {{48000.0, false, false}, 0x8b8df0fba420e609ull}, {{48000.0, true, false}, 0x2e402670704dc3d5ull},
        {{44100.0, false, true}, 0xad764d1e98282d51ull},  {{44100.0, true, true}, 0x087819706eacbcf7ull},
        {{48000.0, false, true}, 0xe1d6f233c985b4aeull},  {{48000.0, true, true}, 0x9a104c24c6c96144ull},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (testing::Message()
                      << c.group.rate << " Hz, " << (c.group.harmonic ? "harmonic tones" : "sines")
                      << (c.group.lowLatency ? ", low latency" : ""));
        unsigned int changesWith = 0, changesWithout = 0;
        const std::uint64_t with = digestOf (c.group, true, changesWith);
        const std::uint64_t without = digestOf (c.group, false, changesWithout);
        EXPECT_EQ (changesWith, 0u) << "a noise rule changed an analysis of a steady tone";
        EXPECT_EQ (changesWithout, 0u);
        EXPECT_EQ (with, without) << std::hex << with << " with the rules, " << without << " without";
        EXPECT_EQ (without, c.recorded) << std::hex << "0x" << without << "ull";
    }
}
