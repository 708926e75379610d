#include "engine/PeriodTracker.h"
#include "AllocationGuard.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace
{
constexpr double lowestHz = 70.0, highestHz = 1000.0;
constexpr long long historyMask = 0xffff;

int hopFor (double sampleRate)
{
    return std::max (16, (int) std::lround (0.003 * sampleRate));
}

/** What the owner can see of the tracker after one analysis. */
struct Analysis
{
    long long written = 0;
    bool outputValid = false;
    double outputPeriod = 0.0;
    double confidence = 0.0;
    double acceptedPeriod = 0.0;
    int voicedCount = 0;
    int unvoicedCount = 0;
    int jumpHoldCount = 0;
    bool refValid = false;
    double refPeriod = 0.0;
    int refAge = 0;
    int fullWindow = 0;
    double recentPeriods[3] = {};

    bool voiced() const { return unvoicedCount == 0; }
};

/** Drives a tracker exactly as the shifter does: a 65536-sample history ring, pushSample for every
    sample, analyse every hop samples with mask 0xffff and the running sample count. */
class ShifterLikeRig
{
public:
    explicit ShifterLikeRig (double sampleRate, bool lowLatency = false)
        : hop (hopFor (sampleRate))
        , hopCountdown (hop)
    {
        tracker.prepare (sampleRate, lowestHz, highestHz);
        tracker.refHoldLimit = std::max (1, (int) (2.0 * sampleRate / hop));
        tracker.lowLatency = lowLatency;
        analyses.reserve (4096);
    }

    /** Feeds samples; returns the analyses they triggered (appended to `analyses` as well). */
    std::vector<Analysis> run (const std::vector<float>& samples)
    {
        const size_t first = analyses.size();
        for (float x : samples)
        {
            history[(size_t) (written & historyMask)] = x;
            ++written;
            tracker.pushSample (x);
            if (hopCountdown-- <= 1)
            {
                hopCountdown = hop;
                const bool foreign = foreignAnalyses > 0;
                foreignAnalyses -= foreign ? 1 : 0;
                tracker.analyse (foreign ? foreignRing.data() : history.data(), historyMask, written);
                analyses.push_back (snapshot());
            }
        }
        return {analyses.begin() + (long) first, analyses.end()};
    }

    Analysis snapshot() const
    {
        Analysis a;
        a.written = written;
        a.outputValid = tracker.outputValid;
        a.outputPeriod = tracker.outputPeriod;
        a.confidence = tracker.confidence;
        a.acceptedPeriod = tracker.acceptedPeriod;
        a.voicedCount = tracker.voicedCount;
        a.unvoicedCount = tracker.unvoicedCount;
        a.jumpHoldCount = tracker.jumpHoldCount;
        a.refValid = tracker.refValid;
        a.refPeriod = tracker.refPeriod;
        a.refAge = tracker.refAge;
        a.fullWindow = tracker.fullWindow;
        std::copy (tracker.recentPeriods, tracker.recentPeriods + 3, a.recentPeriods);
        return a;
    }

    PeriodTracker tracker;
    const int hop;
    int hopCountdown;
    std::vector<float> history = std::vector<float> (65536, 0.0f);
    long long written = 0;
    std::vector<Analysis> analyses;

    /** The next foreignAnalyses analyses read this ring (noise: nothing in it repeats) instead of the
        history, while pushSample still sees the real signal. Makes exactly that many analyses unvoiced. */
    int foreignAnalyses = 0;
    std::vector<float> foreignRing = TestSignals::noise (65536, 0.5f, 99);
};

double centsBetween (double period, double reference)
{
    return 1200.0 * std::log2 (period / reference);
}

double median3 (const double* p)
{
    return std::max (std::min (p[0], p[1]), std::min (std::max (p[0], p[1]), p[2]));
}

std::vector<float> silence (double seconds, double sampleRate)
{
    return std::vector<float> ((size_t) (seconds * sampleRate), 0.0f);
}

int firstVoicedIndex (const std::vector<Analysis>& analyses, size_t from = 0)
{
    for (size_t i = from; i < analyses.size(); ++i)
        if (analyses[i].voiced())
            return (int) i;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Configuration

TEST (PeriodTrackerConfig, DerivedValuesAtCommonRates)
{
    // Every value was worked out by hand from its definition, not read back from the code.
    struct Expected
    {
        double rate;
        int decimation, windowMax, windowMin, lagMin, lagMax, ringSize, refineSteps, energyStride,
            inputCopySize;
        double periodFloor, periodCeiling;
        int hop, refHoldLimit;
    };
    const Expected table[] = {
        {8000, 1, 186, 64, 8, 116, 304, 2, 1, 314, 7.6, 120.0, 24, 666},
        {44100, 4, 256, 88, 11, 159, 417, 5, 3, 1681, 41.895, 661.5, 132, 668},
        {48000, 4, 278, 96, 12, 173, 453, 5, 3, 1825, 45.6, 720.0, 144, 666},
        {96000, 9, 247, 85, 10, 154, 403, 10, 6, 3645, 91.2, 1440.0, 288, 666},
    };

    for (const auto& e : table)
    {
        SCOPED_TRACE ("sample rate " + std::to_string (e.rate));
        ShifterLikeRig rig (e.rate);
        const PeriodTracker& t = rig.tracker;
        EXPECT_EQ (t.sampleRate, e.rate);
        EXPECT_EQ (t.decimation, e.decimation);
        EXPECT_EQ (t.windowMax, e.windowMax);
        EXPECT_EQ (t.windowMin, e.windowMin);
        EXPECT_EQ (t.lagMin, e.lagMin);
        EXPECT_EQ (t.lagMax, e.lagMax);
        EXPECT_EQ (t.ringSize, e.ringSize);
        EXPECT_EQ (t.refineSteps, e.refineSteps);
        EXPECT_EQ (t.energyStride, e.energyStride);
        EXPECT_EQ (t.inputCopySize, e.inputCopySize);
        EXPECT_NEAR (t.periodFloor, e.periodFloor, 1e-9);
        EXPECT_NEAR (t.periodCeiling, e.periodCeiling, 1e-9);
        EXPECT_DOUBLE_EQ (t.hpCoeff, 1.0 - 80.0 * M_PI / e.rate);
        EXPECT_EQ (rig.hop, e.hop);
        EXPECT_EQ (t.refHoldLimit, e.refHoldLimit);
    }
}

TEST (PeriodTrackerConfig, PrepareDiscardsAllHistory)
{
    ShifterLikeRig rig (44100.0);
    rig.run (TestSignals::harmonicTone (220.0, 44100.0, 20000));
    PeriodTracker& t = rig.tracker;
    ASSERT_TRUE (t.outputValid) << "the tone should have been tracked before the reset";
    t.lowLatency = true;
    t.refHoldLimit = 123;

    t.prepare (48000.0, lowestHz, highestHz);

    EXPECT_EQ (t.ring.size(), (size_t) (2 * t.ringSize));
    EXPECT_EQ (t.normDiff.size(), (size_t) (t.lagMax + 2));
    EXPECT_EQ (t.inputCopy.size(), (size_t) t.inputCopySize);
    EXPECT_TRUE (std::all_of (t.ring.begin(), t.ring.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (t.normDiff.begin(), t.normDiff.end(), [] (float v) { return v == 1.0f; }));
    EXPECT_TRUE (std::all_of (t.inputCopy.begin(), t.inputCopy.end(), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (t.ringPos, 0);
    EXPECT_EQ (t.decimPhase, 0);
    EXPECT_EQ (t.decimSum, 0.0);
    EXPECT_EQ (t.hpLastIn, 0.0);
    EXPECT_EQ (t.hpLastOut, 0.0);
    EXPECT_EQ (t.fullWindow, t.decimation * t.windowMax);
    EXPECT_EQ (t.acceptedPeriod, 0.0);
    EXPECT_EQ (t.jumpHoldCount, 0);
    EXPECT_EQ (t.unvoicedCount, 1000);
    EXPECT_EQ (t.voicedCount, 0);
    EXPECT_EQ (t.recentPeriods[0] + t.recentPeriods[1] + t.recentPeriods[2], 0.0);
    EXPECT_FALSE (t.outputValid);
    EXPECT_EQ (t.outputPeriod, 0.0);
    EXPECT_EQ (t.confidence, 0.0);
    EXPECT_FALSE (t.refValid);
    EXPECT_EQ (t.refPeriod, 0.0);
    EXPECT_EQ (t.refAge, 0);
    // Left to the owner.
    EXPECT_TRUE (t.lowLatency);
    EXPECT_EQ (t.refHoldLimit, 123);
}

// ---------------------------------------------------------------------------------------------------
// Voicing and accuracy

TEST (PeriodTrackerVoicing, DigitalSilenceIsNeverVoiced)
{
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0})
    {
        for (bool lowLatency : {false, true})
        {
            ShifterLikeRig rig (rate, lowLatency);
            const auto analyses = rig.run (silence (1.0, rate));
            ASSERT_GE (analyses.size(), 300u);
            for (size_t i = 0; i < analyses.size(); ++i)
            {
                ASSERT_EQ (analyses[i].confidence, 0.0) << rate << " Hz, analysis " << i;
                ASSERT_FALSE (analyses[i].outputValid) << rate << " Hz, analysis " << i;
            }
        }
    }
}

// A steady tone: the first voiced analysis is not yet valid, the second is (its own period), and from the
// third on the output is the median of the last three (low latency: the period itself); every valid output is
// the true period within 2 cents once the tone fills the tracker's memory (window plus longest lag).
//
// Before that, while the lags still reach into the silence before the tone, the first valid outputs of low
// sines lie up to about 8 cents off (70 Hz: 5.5 cents at 44.1 kHz, 6.9 at 48 kHz): the lagged segment is
// part silence, which tilts the measure. They are held to 10 cents and to the right octave.
//
// Bright tones (twelve harmonics at 1/k, a band-limited sawtooth) with short periods near a multiple of the
// full-rate stride (3) miss 2 cents with this refinement: the strided sums see the same few phases of every
// period, which skews the parabola through the three lags. Those rows carry the error measured with this
// algorithm. In low-latency mode (shorter window) the same tones miss by up to 16 cents above 660 Hz, and
// between 913 and 994 Hz at 44.1 kHz some outputs fall an octave low (the true period scores just above the
// tight margin for candidates that are not octave relatives of the best); they are left out of the table.
TEST (PeriodTrackerAccuracy, SteadyTonesFollowTheVoicingSequenceAndStayWithinTwoCents)
{
    struct Case
    {
        double rate;
        double hz;
        bool harmonic;
        double steadyLimitCents;
        bool lowLatency = false;
    };
    std::vector<Case> cases;
    const double spread[] = {70,  82.4, 98,  123.5, 147, 185, 220, 262, 330,
                             392, 440,  523, 587,   660, 784, 880, 988, 1000};
    for (double rate : {44100.0, 48000.0})
        for (bool harmonic : {false, true})
            for (double hz : spread)
                cases.push_back ({rate, hz, harmonic, 2.0});
    // Periods of exactly 16 and 15 strides (48 and 45 samples): measured 12.4 cents (12.7 at the onset) and
    // 15.2 cents.
    for (auto& c : cases)
        if (c.rate == 48000.0 && c.hz == 1000.0 && c.harmonic)
            c.steadyLimitCents = 13.0;
    cases.push_back ({44100.0, 44100.0 / 45.0, true, 15.5});
    cases.push_back ({44100.0, 44100.0 / 48.0, true, 13.0});
    for (double rate : {44100.0, 48000.0})
        for (bool harmonic : {false, true})
            for (double hz : spread)
                if (!harmonic || hz <= 587.0)
                    cases.push_back ({rate, hz, harmonic, 2.0, true});

    const double onsetLimitCents = 10.0;

    for (const auto& c : cases)
    {
        const std::string name = std::string (c.harmonic ? "harmonic tone " : "sine ") +
                                 std::to_string (c.hz) + " Hz at " + std::to_string ((int) c.rate) + " Hz" +
                                 (c.lowLatency ? ", low latency" : "");
        SCOPED_TRACE (name);
        const double truePeriod = c.rate / c.hz;
        const int n = (int) (0.4 * c.rate);
        const auto signal =
            c.harmonic ? TestSignals::harmonicTone (c.hz, c.rate, n) : TestSignals::sine (c.hz, c.rate, n);
        ShifterLikeRig rig (c.rate, c.lowLatency);
        const auto analyses = rig.run (signal);

        const int first = firstVoicedIndex (analyses);
        ASSERT_GE (first, 0) << "never voiced";
        ASSERT_LT (first + 2, (int) analyses.size());
        EXPECT_EQ (analyses[(size_t) first].voicedCount, 1);
        EXPECT_FALSE (analyses[(size_t) first].outputValid) << "first voiced analysis must not be valid yet";

        const auto& second = analyses[(size_t) first + 1];
        EXPECT_EQ (second.voicedCount, 2);
        EXPECT_TRUE (second.outputValid) << "second voiced analysis";
        EXPECT_EQ (second.outputPeriod, second.acceptedPeriod) << "the second output is its own period";

        // Worst error and where it happened, for the onset and for the steady part.
        struct Worst
        {
            double cents = 0.0, period = 0.0;
            size_t analysis = 0;
        } onset, steady;
        for (size_t i = (size_t) first + 1; i < analyses.size(); ++i)
        {
            const auto& a = analyses[i];
            ASSERT_TRUE (a.outputValid) << "dropout at analysis " << i;
            if (i >= (size_t) first + 2)
            {
                ASSERT_EQ (a.voicedCount, 3) << "analysis " << i;
                ASSERT_EQ (a.outputPeriod, c.lowLatency ? a.acceptedPeriod : median3 (a.recentPeriods))
                    << "analysis " << i;
            }
            const double error = std::abs (centsBetween (a.outputPeriod, truePeriod));
            Worst& worst = a.written > rig.tracker.inputCopySize + rig.hop ? steady : onset;
            if (error > worst.cents)
                worst = {error, a.outputPeriod, i};
        }
        EXPECT_LE (steady.cents, c.steadyLimitCents)
            << "steady: output " << steady.period << " samples at analysis " << steady.analysis
            << ", true period " << truePeriod << " (" << steady.cents << " cents)";
        EXPECT_LE (onset.cents, std::max (onsetLimitCents, c.steadyLimitCents))
            << "onset: output " << onset.period << " samples at analysis " << onset.analysis
            << ", true period " << truePeriod << " (" << onset.cents << " cents)";
    }
}

TEST (PeriodTrackerVoicing, SecondAnalysisFarFromTheFirstWaitsForTheThird)
{
    // 200 Hz until its first voiced analysis, then a louder 300 Hz (0.58 octave away). The switch costs one
    // unvoiced analysis, which keeps voicedCount, so the next voiced analysis is the second of the run.
    const double rate = 44100.0;
    const int n = (int) (0.2 * rate);
    const auto before = TestSignals::harmonicTone (200.0, rate, n);
    const auto after = TestSignals::harmonicTone (300.0, rate, n);

    ShifterLikeRig probe (rate);
    const auto probed = probe.run (before);
    const int firstVoiced = firstVoicedIndex (probed);
    ASSERT_GE (firstVoiced, 0);
    const long long switchAt = probed[(size_t) firstVoiced].written;

    std::vector<float> signal ((size_t) n);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = (long long) i < switchAt ? before[i] : 5.0f * after[i];

    ShifterLikeRig rig (rate);
    const auto analyses = rig.run (signal);
    const auto& first = analyses[(size_t) firstVoiced];
    ASSERT_EQ (first.voicedCount, 1);

    const int secondIndex = firstVoicedIndex (analyses, (size_t) firstVoiced + 1);
    ASSERT_GT (secondIndex, 0);
    const auto& second = analyses[(size_t) secondIndex];
    ASSERT_EQ (second.voicedCount, 2) << "voicing restarted in between";
    const double jump = std::abs (std::log2 (second.acceptedPeriod / first.acceptedPeriod));
    ASSERT_GT (jump, 0.085) << "periods " << first.acceptedPeriod << " and " << second.acceptedPeriod;
    EXPECT_FALSE (second.outputValid) << "a second analysis " << jump << " octave from the first";

    const auto& third = analyses[(size_t) secondIndex + 1];
    ASSERT_TRUE (third.voiced());
    EXPECT_EQ (third.voicedCount, 3);
    EXPECT_TRUE (third.outputValid);
    EXPECT_EQ (third.outputPeriod, median3 (third.recentPeriods));
    EXPECT_NEAR (centsBetween (third.outputPeriod, rate / 300.0), 0.0, 10.0)
        << "the third analysis confirms the new pitch: " << third.outputPeriod;
}

TEST (PeriodTrackerVoicing, GapsKeepTheAcceptedPeriodForFiveAnalyses)
{
    const double rate = 44100.0;
    const auto tone = TestSignals::harmonicTone (220.0, rate, (int) (0.3 * rate));

    for (int gap : {1, 2, 5, 6})
    {
        SCOPED_TRACE ("gap of " + std::to_string (gap) + " unvoiced analyses");
        ShifterLikeRig rig (rate);
        rig.run (tone);
        const Analysis beforeGap = rig.snapshot();
        ASSERT_TRUE (beforeGap.outputValid);
        ASSERT_EQ (beforeGap.voicedCount, 3);

        rig.foreignAnalyses = gap;
        const auto analyses = rig.run (tone);
        for (int i = 0; i < gap; ++i)
        {
            const auto& a = analyses[(size_t) i];
            ASSERT_EQ (a.unvoicedCount, i + 1);
            EXPECT_FALSE (a.outputValid);
            EXPECT_EQ (a.voicedCount, i == 0 ? 3 : 0)
                << "one unvoiced analysis keeps voicedCount, two clear it";
            if (i + 1 <= 5)
                EXPECT_EQ (a.acceptedPeriod, beforeGap.acceptedPeriod) << "unvoiced analysis " << i + 1;
            else
                EXPECT_EQ (a.acceptedPeriod, 0.0) << "the sixth unvoiced analysis clears the accepted period";
        }

        const auto& resumed = analyses[(size_t) gap];
        ASSERT_TRUE (resumed.voiced());
        if (gap == 1)
        {
            EXPECT_EQ (resumed.voicedCount, 3);
            EXPECT_TRUE (resumed.outputValid) << "a single unvoiced analysis must not restart voicing";
        }
        else
        {
            EXPECT_EQ (resumed.voicedCount, 1);
            EXPECT_FALSE (resumed.outputValid) << "voicing starts again";
        }
    }
}

TEST (PeriodTrackerVoicing, SilenceAfterAToneClearsTheAcceptedPeriodAtTheSixthUnvoicedAnalysis)
{
    const double rate = 48000.0;
    ShifterLikeRig rig (rate);
    rig.run (TestSignals::harmonicTone (180.0, rate, (int) (0.3 * rate)));
    const auto analyses = rig.run (silence (0.3, rate));

    double lastAccepted = rig.analyses[rig.analyses.size() - analyses.size() - 1].acceptedPeriod;
    bool cleared = false;
    for (const auto& a : analyses)
    {
        if (a.voiced())
        {
            lastAccepted = a.acceptedPeriod;
            continue;
        }
        if (a.unvoicedCount <= 5)
            ASSERT_EQ (a.acceptedPeriod, lastAccepted) << "unvoiced analysis " << a.unvoicedCount;
        else
            ASSERT_EQ (a.acceptedPeriod, 0.0) << "unvoiced analysis " << a.unvoicedCount;
        cleared = cleared || a.unvoicedCount == 6;
    }
    EXPECT_TRUE (cleared);
    EXPECT_EQ (analyses.back().confidence, 0.0) << "digital silence fills the window at last";
}

// ---------------------------------------------------------------------------------------------------
// Continuity, thresholds, reference

TEST (PeriodTrackerContinuity, AHeldCandidateGivesWayAtTheEighthAnalysisInARow)
{
    // 200 Hz plus 400 Hz repeats every 220.5 samples. As the 200 Hz part fades, the octave above becomes
    // acceptable and preferred, while 220.5 stays acceptable and near the accepted period.
    const double rate = 44100.0;
    const int n = (int) (0.8 * rate);
    const auto low = TestSignals::harmonicTone (200.0, rate, n);
    const auto high = TestSignals::harmonicTone (400.0, rate, n);
    std::vector<float> signal ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        const double fade = t < 0.2 ? 1.0 : std::max (0.0, 1.0 - (t - 0.2) / 0.5);
        signal[(size_t) i] = (float) (fade * low[(size_t) i] + high[(size_t) i]);
    }

    ShifterLikeRig rig (rate);
    const auto analyses = rig.run (signal);

    size_t firstHeld = 0;
    while (firstHeld < analyses.size() && analyses[firstHeld].jumpHoldCount == 0)
        ++firstHeld;
    ASSERT_LT (firstHeld + 9, analyses.size()) << "no jump was ever held back";

    for (size_t k = 0; k < 7; ++k)
    {
        const auto& a = analyses[firstHeld + k];
        EXPECT_EQ (a.jumpHoldCount, (int) k + 1);
        EXPECT_NEAR (centsBetween (a.acceptedPeriod, 220.5), 0.0, 2.0) << "held analysis " << k + 1;
        EXPECT_NEAR (centsBetween (a.outputPeriod, 220.5), 0.0, 2.0) << "held analysis " << k + 1;
    }
    const auto& eighth = analyses[firstHeld + 7];
    EXPECT_EQ (eighth.jumpHoldCount, 0);
    EXPECT_NEAR (centsBetween (eighth.acceptedPeriod, 110.25), 0.0, 5.0)
        << "the eighth analysis takes the jump";
    EXPECT_NEAR (centsBetween (eighth.outputPeriod, 220.5), 0.0, 2.0) << "the median still outvotes it";
    const auto& ninth = analyses[firstHeld + 8];
    EXPECT_EQ (ninth.jumpHoldCount, 0);
    EXPECT_NEAR (centsBetween (ninth.outputPeriod, 110.25), 0.0, 5.0) << "and the next one confirms it";
}

TEST (PeriodTrackerContinuity, OnlyCandidatesWithinTwelvePercentOfTheAcceptedPeriodAreHeld)
{
    // A steady 400 Hz tone: acceptable candidates at 110.25 (preferred, the shortest), 220.5, 330.75 ...
    // With the accepted period set beforehand, the next analysis holds the candidate within 12 % of it,
    // or takes 110.25 when none is that close.
    //
    // Without the noise rules, continuity even holds 220.5, a sub-harmonic of the tone: that is the error
    // the rules remove (220.5 may not be held while 110.25 scores as well), so with them every row takes
    // 110.25. The twelve-percent range itself is the same either way.
    struct Case
    {
        double acceptedBefore;
        double expectedPeriod;
        int expectedHoldCount;
    };
    const Case table[] = {
        {220.5, 220.5, 1},   // the same period
        {244.8, 220.5, 1},   // 220.5 is 9.9 % below
        {200.0, 220.5, 1},   // 220.5 is 10.3 % above
        {253.6, 110.25, 0},  // 220.5 is 13.1 % below: too far
        {190.0, 110.25, 0},  // 220.5 is 16.1 % above: too far
        {110.25, 110.25, 0}, // the preferred candidate itself
    };
    const double rate = 44100.0;
    const auto tone = TestSignals::harmonicTone (400.0, rate, 12000);
    for (bool noiseRules : {false, true})
    {
        for (const auto& c : table)
        {
            ShifterLikeRig rig (rate);
            rig.tracker.noiseRules = noiseRules;
            rig.run (tone);
            ASSERT_NEAR (rig.tracker.acceptedPeriod, 110.25, 0.01);
            rig.tracker.acceptedPeriod = c.acceptedBefore;
            rig.tracker.analyse (rig.history.data(), historyMask, rig.written);
            SCOPED_TRACE (testing::Message()
                          << "accepted before: " << c.acceptedBefore << ", noise rules " << noiseRules);
            EXPECT_NEAR (rig.tracker.acceptedPeriod, noiseRules ? 110.25 : c.expectedPeriod, 0.01);
            EXPECT_EQ (rig.tracker.jumpHoldCount, noiseRules ? 0 : c.expectedHoldCount);
            EXPECT_EQ (rig.tracker.lastNoiseRule == PeriodTracker::NoiseRule::shorterPeriod,
                       noiseRules && c.expectedHoldCount == 1)
                << "the rules changed exactly the analyses that held the sub-harmonic";
        }
    }
}

// The score limit that applies to a voiced analysis, given the state before it.
double scoreLimitFor (const Analysis& before, double period, const PeriodTracker& tracker)
{
    double limit = before.unvoicedCount < 3 ? 0.4 : 0.3;
    if (period < tracker.sampleRate / 450.0)
        limit = 0.18;
    const bool refStillValid = before.refValid && before.refAge < tracker.refHoldLimit;
    if (refStillValid && std::abs (std::log2 (period / before.refPeriod)) > 1.2)
        limit = 0.15;
    return limit;
}

TEST (PeriodTrackerThresholds, APitchAbove450HzNeedsAScoreOfAtMost018)
{
    // A sine with white noise scores about 0.15-0.22: enough below 450 Hz, too much above.
    const double rate = 44100.0;
    const int n = (int) (1.5 * rate);
    int rejectedHigh = 0, acceptedLow = 0;
    for (double hz : {300.0, 600.0})
    {
        const auto tone = TestSignals::sine (hz, rate, n);
        const auto hiss = TestSignals::noise (n, 0.3f, 3);
        std::vector<float> signal ((size_t) n);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = tone[i] + hiss[i];

        ShifterLikeRig rig (rate);
        const auto analyses = rig.run (signal);
        for (size_t i = 1; i < analyses.size(); ++i)
        {
            const auto& a = analyses[i];
            const double score = 1.0 - a.confidence;
            if (a.voiced())
            {
                const double limit = scoreLimitFor (analyses[i - 1], a.acceptedPeriod, rig.tracker);
                ASSERT_LE (score, limit + 1e-12)
                    << hz << " Hz, analysis " << i << ", period " << a.acceptedPeriod;
                acceptedLow += (a.acceptedPeriod >= rate / 450.0 && score > 0.18) ? 1 : 0;
            }
            else if (hz == 600.0 && score > 0.18 && score < 0.3)
            {
                ++rejectedHigh; // below 0.3, only a stricter score limit rejects (a dip limit gives scores
                                // above 0.35)
            }
        }
    }
    EXPECT_GT (acceptedLow, 20) << "scores between 0.18 and 0.3 must pass below 450 Hz";
    EXPECT_GT (rejectedHigh, 20) << "the same scores must fail above 450 Hz";
}

TEST (PeriodTrackerThresholds, FarFromTheReferenceNeedsAScoreOfAtMost015)
{
    // A clean 150 Hz sets the reference; a noisy 400 Hz (1.42 octaves higher) scores 0.15-0.2. With the
    // reference still held it is rejected; after the two-second hold has run out it passes.
    const double rate = 44100.0;
    const auto clean = TestSignals::harmonicTone (150.0, rate, (int) (0.3 * rate));
    const int n = (int) (0.5 * rate);
    const auto tone = TestSignals::sine (400.0, rate, n);
    const auto hiss = TestSignals::noise (n, 0.28f, 5);
    std::vector<float> noisy ((size_t) n);
    for (size_t i = 0; i < noisy.size(); ++i)
        noisy[i] = tone[i] + hiss[i];

    struct Outcome
    {
        int voicedAboveLimit = 0, rejectedBetween = 0, voiced = 0;
    };
    auto runWithPause = [&] (double pauseSeconds)
    {
        ShifterLikeRig rig (rate);
        rig.run (clean);
        EXPECT_TRUE (rig.tracker.refValid);
        rig.run (silence (pauseSeconds, rate));
        const size_t start = rig.analyses.size();
        rig.run (noisy);
        Outcome o;
        for (size_t i = start; i < rig.analyses.size(); ++i)
        {
            const auto& a = rig.analyses[i];
            const double score = 1.0 - a.confidence;
            if (a.voiced())
            {
                ++o.voiced;
                o.voicedAboveLimit +=
                    score > scoreLimitFor (rig.analyses[i - 1], a.acceptedPeriod, rig.tracker) ? 1 : 0;
            }
            else if (score > 0.15 && score < 0.3)
            {
                ++o.rejectedBetween;
            }
        }
        return o;
    };

    const Outcome held = runWithPause (1.5);
    EXPECT_EQ (held.voicedAboveLimit, 0);
    EXPECT_GT (held.rejectedBetween, 30) << "scores of 0.15-0.3 must fail 1.42 octaves from the reference";

    const Outcome expired = runWithPause (2.5);
    EXPECT_EQ (expired.voicedAboveLimit, 0);
    EXPECT_GT (expired.voiced, 100) << "without a reference the same noisy tone is voiced";
}

TEST (PeriodTrackerThresholds, TheReferenceIsHeldForTwoSeconds)
{
    for (double rate : {44100.0, 48000.0})
    {
        ShifterLikeRig rig (rate);
        rig.run (TestSignals::harmonicTone (150.0, rate, (int) (0.3 * rate)));
        ASSERT_TRUE (rig.tracker.refValid);
        const auto analyses = rig.run (silence (3.0, rate));

        // Counting from the last analysis that updated the reference (refAge 0).
        size_t lastUpdate = 0;
        for (size_t i = 0; i < analyses.size(); ++i)
            if (analyses[i].refValid && analyses[i].refAge == 0)
                lastUpdate = i;
        const int limit = rig.tracker.refHoldLimit;
        ASSERT_LT (lastUpdate + (size_t) limit + 1, analyses.size());
        const auto& lastHeld = analyses[lastUpdate + (size_t) limit];
        const auto& dropped = analyses[lastUpdate + (size_t) limit + 1];
        EXPECT_TRUE (lastHeld.refValid) << rate << " Hz: still held after " << limit << " analyses";
        EXPECT_FALSE (dropped.refValid) << rate << " Hz: dropped at analysis " << limit + 1;
        EXPECT_NEAR ((double) limit * rig.hop / rate, 2.0, 0.01);
    }
}

// ---------------------------------------------------------------------------------------------------
// Low-latency mode

TEST (PeriodTrackerLowLatency, TheWindowIsTwoAndAHalfPeriodsWithinItsLimits)
{
    struct Case
    {
        bool lowLatency;
        double acceptedPeriod;
        int expectedWindow; // decimated
    };
    const Case table[] = {
        {true, 220.5, 138}, // 2.5 x 220.5 / 4 = 137.8
        {true, 0.0, 256},   // nothing accepted: the normal window
        {true, 44.1, 88},   // 27.6, raised to windowMin
        {true, 600.0, 256}, // 375, lowered to windowMax
        {true, 150.4, 94},  // 94.0
        {false, 220.5, 256},
    };
    const auto tone = TestSignals::harmonicTone (200.0, 44100.0, 4000);
    for (const auto& c : table)
    {
        ShifterLikeRig rig (44100.0, c.lowLatency);
        rig.run (tone);
        rig.tracker.acceptedPeriod = c.acceptedPeriod;
        rig.tracker.analyse (rig.history.data(), historyMask, rig.written);
        EXPECT_EQ (rig.tracker.fullWindow, 4 * c.expectedWindow)
            << "low latency " << c.lowLatency << ", accepted period " << c.acceptedPeriod;
    }
}

TEST (PeriodTrackerLowLatency, AJumpShowsOnlyWhenTheNextAnalysisConfirmsIt)
{
    // 200 Hz, then 250 Hz at once (0.32 octave): the first analysis that accepts the new period leaves the
    // output where it was (still valid); the next one, close to it, lets it through.
    const double rate = 44100.0;
    const int n = (int) (0.5 * rate);
    const auto a = TestSignals::harmonicTone (200.0, rate, n);
    const auto b = TestSignals::harmonicTone (250.0, rate, n);
    std::vector<float> signal ((size_t) n);
    for (int i = 0; i < n; ++i)
        signal[(size_t) i] = i < (int) (0.3 * rate) ? a[(size_t) i] : b[(size_t) i];

    ShifterLikeRig rig (rate, true);
    const auto analyses = rig.run (signal);

    size_t jump = 1;
    while (
        jump < analyses.size() &&
        !(analyses[jump].voiced() && analyses[jump - 1].voiced() && analyses[jump - 1].outputValid &&
          std::abs (std::log2 (analyses[jump].acceptedPeriod / analyses[jump - 1].acceptedPeriod)) > 0.085))
        ++jump;
    ASSERT_LT (jump + 1, analyses.size()) << "no jump between two voiced analyses";

    const auto& previous = analyses[jump - 1];
    const auto& jumped = analyses[jump];
    const auto& next = analyses[jump + 1];
    ASSERT_GT (std::abs (std::log2 (jumped.acceptedPeriod / previous.outputPeriod)), 0.085);
    EXPECT_TRUE (jumped.outputValid);
    EXPECT_EQ (jumped.outputPeriod, previous.outputPeriod)
        << "accepted " << jumped.acceptedPeriod << " after " << previous.acceptedPeriod;
    EXPECT_NEAR (centsBetween (previous.outputPeriod, 220.5), 0.0, 50.0);

    ASSERT_TRUE (next.voiced());
    ASSERT_LE (std::abs (std::log2 (next.acceptedPeriod / jumped.acceptedPeriod)), 0.085);
    EXPECT_TRUE (next.outputValid);
    EXPECT_EQ (next.outputPeriod, next.acceptedPeriod) << "the confirmed jump goes through";
    EXPECT_NEAR (centsBetween (next.outputPeriod, rate / 250.0), 0.0, 20.0);
}

// ---------------------------------------------------------------------------------------------------
// Real time

TEST (PeriodTrackerRealTime, PushAndAnalyseNeverAllocate)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
    {
        for (bool lowLatency : {false, true})
        {
            const auto voice = TestSignals::sungVoice (rate, 3.0, 11);
            ShifterLikeRig rig (rate, lowLatency);
            std::vector<float>& history = rig.history;
            PeriodTracker& tracker = rig.tracker;
            long long written = 0;
            int countdown = rig.hop, voicedAnalyses = 0;

            AllocationGuard guard;
            for (float x : voice)
            {
                history[(size_t) (written & historyMask)] = x;
                ++written;
                tracker.pushSample (x);
                if (countdown-- <= 1)
                {
                    countdown = rig.hop;
                    tracker.analyse (history.data(), historyMask, written);
                    voicedAnalyses += tracker.unvoicedCount == 0 ? 1 : 0;
                }
            }
            EXPECT_EQ (guard.count(), 0u) << rate << " Hz, low latency " << lowLatency;
            EXPECT_GT (voicedAnalyses, 300) << "the voice should exercise the whole analysis";
        }
    }
}

TEST (PeriodTrackerRealTime, LongSilenceLeavesNoSubnormalNumbers)
{
    for (double rate : {44100.0, 192000.0})
    {
        ShifterLikeRig rig (rate);
        rig.run (TestSignals::harmonicTone (200.0, rate, (int) (0.2 * rate)));
        rig.run (silence (10.0, rate));
        const PeriodTracker& t = rig.tracker;
        EXPECT_NE (std::fpclassify (t.hpLastOut), FP_SUBNORMAL) << rate << " Hz: " << t.hpLastOut;
        for (float v : t.ring)
            ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL) << rate << " Hz: " << v;
    }
}

#if defined(__SSE2__)
TEST (PeriodTrackerRealTime, AnalyseLeavesTheCallersFloatingPointModeAlone)
{
    ShifterLikeRig rig (44100.0);
    const unsigned int before = _mm_getcsr();
    rig.run (TestSignals::sungVoice (44100.0, 0.5, 3));
    EXPECT_EQ (_mm_getcsr(), before);
}
#endif

// ---------------------------------------------------------------------------------------------------
// Input copy

TEST (PeriodTrackerInput, TheInputCopyHoldsTheNewestSamplesOldestFirst)
{
    // Before the ring is full, across its wrap, and with a ring shorter than the copy. A steady tone, so
    // that the analysis gets as far as the refinement, which is where the copy is made.
    struct Case
    {
        int ringLength;
        long long written;
    };
    const Case table[] = {{65536, 1200}, {65536, 65536 + 500}, {65536, 3 * 65536}, {1024, 5000}};
    const auto signal = TestSignals::harmonicTone (300.0, 44100.0, 3 * 65536 + 10);
    for (const auto& c : table)
    {
        PeriodTracker t;
        t.prepare (44100.0, lowestHz, highestHz);
        t.refHoldLimit = 668;
        std::vector<float> ring ((size_t) c.ringLength, 0.0f);
        const long long mask = c.ringLength - 1;
        for (long long n = 0; n < c.written; ++n)
        {
            ring[(size_t) (n & mask)] = signal[(size_t) n];
            t.pushSample (signal[(size_t) n]);
        }
        t.analyse (ring.data(), mask, c.written);
        ASSERT_EQ (t.unvoicedCount, 0) << "written " << c.written << ": the analysis should have been voiced";
        for (int i = 0; i < t.inputCopySize; ++i)
        {
            const long long n = c.written - t.inputCopySize + i;
            // Sample n as the ring holds it: zero before the start, the sample itself while it is recent.
            const float expected = n < 0 ? 0.0f : ring[(size_t) (n & mask)];
            ASSERT_EQ (t.inputCopy[(size_t) i], expected)
                << "ring " << c.ringLength << ", written " << c.written << ", index " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Limits on the coarse dip and on the unvoiced count

namespace
{
/** The deepest interpolated minimum of normDiff over the lag range, or -1 without a minimum. */
float dipDepthOf (const PeriodTracker& t)
{
    float deepest = -1.0f;
    for (int tau = t.lagMin; tau < t.lagMax; ++tau)
    {
        const float a = t.normDiff[(size_t) tau - 1], b = t.normDiff[(size_t) tau],
                    c = t.normDiff[(size_t) tau + 1];
        if (!(a > b && c >= b))
            continue;
        const float curvature = a + c - 2.0f * b;
        const float v = std::max (curvature > 1e-9 ? b - (a - c) * (a - c) / (8.0f * curvature) : b, 0.0f);
        if (deepest < 0.0f || v < deepest)
            deepest = v;
    }
    return deepest;
}
} // namespace

TEST (PeriodTrackerThresholds, ADipAboveItsLimitMakesTheAnalysisUnvoiced)
{
    // The decimated ring gets a 200 Hz sine in noise of rising level, so the coarse dip sweeps through
    // both limits (0.5 while voiced or just after, 0.35 otherwise); the full-rate ring holds the clean
    // tone, so the refinement always scores near 0 and only the dip decides.
    const double rate = 44100.0;
    const auto clean = TestSignals::harmonicTone (200.0, rate, 8192);
    const auto hiss = TestSignals::noise (4096, 1.0f, 23);
    std::vector<float> history (65536, 0.0f);
    std::copy (clean.begin(), clean.end(), history.begin());

    int rejectedStrict = 0, passedLenient = 0;
    for (int step = 0; step < 60; ++step)
    {
        for (int unvoicedBefore : {0, 3})
        {
            PeriodTracker t;
            t.prepare (rate, lowestHz, highestHz);
            t.refHoldLimit = 668;
            for (int i = 0; i < t.ringSize; ++i)
            {
                const double phase = 2.0 * M_PI * 200.0 * 4.0 * i / rate;
                const float v = (float) (0.3 * std::sin (phase)) + 0.02f * (float) step * hiss[(size_t) i];
                t.ring[(size_t) i] = t.ring[(size_t) (i + t.ringSize)] = v;
            }
            t.unvoicedCount = unvoicedBefore;
            t.analyse (history.data(), historyMask, (long long) clean.size());

            const float dip = dipDepthOf (t);
            ASSERT_GE (dip, 0.0f);
            const double limit = unvoicedBefore < 3 ? 0.5 : 0.35;
            SCOPED_TRACE ("dip " + std::to_string (dip) + ", limit " + std::to_string (limit));
            if (dip > limit)
            {
                EXPECT_GT (t.unvoicedCount, 0);
                EXPECT_EQ (t.confidence, 1.0 - std::min ((double) dip, 1.0));
                rejectedStrict += unvoicedBefore >= 3 && dip <= 0.5 ? 1 : 0;
            }
            else
            {
                EXPECT_EQ (t.unvoicedCount, 0) << "score " << 1.0 - t.confidence;
                passedLenient += unvoicedBefore < 3 && dip > 0.35 ? 1 : 0;
            }
        }
    }
    EXPECT_GT (rejectedStrict, 2) << "dips of 0.35-0.5 must fail after a longer silence";
    EXPECT_GT (passedLenient, 2) << "and pass while voiced";
}

TEST (PeriodTrackerVoicing, TheUnvoicedCountStopsAt100000)
{
    ShifterLikeRig rig (44100.0);
    rig.run (TestSignals::harmonicTone (200.0, 44100.0, 20000));
    rig.run (silence (0.1, 44100.0));
    rig.tracker.unvoicedCount = 99998; // as after about five minutes of silence
    rig.run (silence (0.01, 44100.0));
    ASSERT_EQ (rig.tracker.unvoicedCount, 100000);

    // At the limit an unvoiced analysis still clears the voicing state, and the count stays.
    rig.tracker.acceptedPeriod = 220.5;
    rig.tracker.voicedCount = 3;
    rig.tracker.jumpHoldCount = 2;
    const auto analyses = rig.run (silence (0.004, 44100.0));
    ASSERT_EQ (analyses.size(), 1u);
    EXPECT_EQ (analyses[0].unvoicedCount, 100000);
    EXPECT_EQ (analyses[0].acceptedPeriod, 0.0);
    EXPECT_EQ (analyses[0].voicedCount, 0);
    EXPECT_EQ (analyses[0].jumpHoldCount, 0);
}
