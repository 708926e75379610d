#include "OpenShifter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A prepared shifter whose history holds x (absolute sample n = x[n]) and whose read head can be
// put at any drift from its ideal place.
struct Rig
{
    OpenShifter s;

    Rig (const std::vector<float>& x, double rate = 44100.0, bool low = false, double periodSamples = 220.5)
    {
        s.setLowLatency (low);
        s.prepare (rate, 512);
        for (size_t n = 0; n < x.size(); ++n)
            s.history[n & 0xFFFF] = x[n];
        s.written = (std::int64_t) x.size();
        s.period = periodSamples;
    }

    /** The ideal read position of the next output sample. */
    double ideal() const { return (double) (s.written - s.latency); }

    /** Puts the head at a drift and calls maybeSplice once; returns how far it moved. */
    double spliceAt (double drift)
    {
        s.readPos = ideal() + drift;
        const double before = s.readPos;
        s.maybeSplice (ideal());
        return s.readPos - before;
    }
};

std::vector<float> tone (double periodSamples, double rate = 44100.0, int n = 30000, float amplitude = 0.5f)
{
    return TestSignals::harmonicTone (rate / periodSamples, rate, n, 12, amplitude);
}

std::vector<float> silentInput (int n = 30000)
{
    return std::vector<float> ((size_t) n, 0.0f);
}
} // namespace

// The limits at 44.1 kHz: a 200 Hz voice in both modes, and a long period whose band top is
// pulled down to the upper hard limit in low-latency mode (the band keeps its width of 2P).
TEST (PsolaShifterSplice, LimitsAt44100)
{
    struct Case
    {
        bool low;
        double period, fade, upperHard, upper, lower, lowerHard;
    };
    const Case cases[] = {
        {false, 220.5, 110.25, 745.85, 220.5, -220.5, -661.5},
        {true, 220.5, 98.5, 333.9, 220.5, -220.5, -661.5},
        {true, 600.0, 98.5, 333.9, 333.9, -866.1, -2066.1},
        {false, 20.0, 20.045454545454547, 799.97272727272727, 40.090909090909093, -40.090909090909093,
         -120.27272727272728}, // limited to minPeriod
        {false, 5000.0, 203.25, 690.05, 678.46153846153845, -678.46153846153845, -2035.3846153846155},
    };
    for (const auto& c : cases)
    {
        OpenShifter s;
        s.setLowLatency (c.low);
        s.prepare (44100.0, 512);
        s.period = c.period;
        const auto limits = s.spliceLimits();
        SCOPED_TRACE (testing::Message() << (c.low ? "low latency" : "normal") << ", period " << c.period);
        EXPECT_NEAR (limits.period, std::clamp (c.period, 44100.0 / 1100, 44100.0 / 65), 1e-12);
        EXPECT_NEAR (limits.fade, c.fade, 1e-9);
        EXPECT_NEAR (limits.upperHard, c.upperHard, 1e-9);
        EXPECT_NEAR (limits.upper, c.upper, 1e-9);
        EXPECT_NEAR (limits.lower, c.lower, 1e-9);
        EXPECT_NEAR (limits.lowerHard, c.lowerHard, 1e-9);
    }
}

// 200 Hz at 44.1 kHz (P = 220.5): free band [-220.5, 220.5] in both modes, upper hard limit 745.85
// (normal) or 333.9 (low latency), lower hard limit -661.5, crossfades of 110 and 98 samples.
TEST (PsolaShifterSplice, BandAndHardLimitsAt44100)
{
    struct Mode
    {
        bool low;
        double upperHard;
        int fadeLength;
    };
    for (const auto mode : {Mode{false, 745.85, 110}, Mode{true, 333.9, 98}})
    {
        SCOPED_TRACE (mode.low ? "low latency" : "normal");
        const auto x = tone (220.5);

        // The band's edges themselves do not splice, and clear a pending deferral.
        for (const double edge : {220.5, -220.5, 0.0})
        {
            Rig rig (x, 44100.0, mode.low);
            rig.s.spliceCooldown = 7;
            EXPECT_EQ (rig.spliceAt (edge), 0.0) << "drift " << edge;
            EXPECT_EQ (rig.s.spliceCooldown, 0) << "drift " << edge;
            EXPECT_EQ (rig.s.fadeLeft, 0);
        }

        // Just outside: one period back or forward, with the crossfade starting on the old head.
        for (const double drift : {220.51, -220.51})
        {
            Rig rig (x, 44100.0, mode.low);
            const double oldHead = rig.ideal() + drift;
            const double moved = rig.spliceAt (drift);
            EXPECT_NEAR (moved, drift > 0 ? -220.5 : 220.5, 0.1) << "drift " << drift;
            EXPECT_EQ (rig.s.fadePos, oldHead);
            EXPECT_EQ (rig.s.fadeLeft, mode.fadeLength);
            EXPECT_EQ (rig.s.fadeLength, mode.fadeLength);
            EXPECT_GT (rig.s.fadeCorrelation, 0.999);
        }

        // A deferral holds inside the hard limits and is ignored beyond them.
        struct Probe
        {
            double drift;
            bool splices;
        };
        for (const auto p : {Probe{mode.upperHard - 0.01, false}, Probe{mode.upperHard + 0.01, true},
                             Probe{-661.49, false}, Probe{-661.51, true}})
        {
            Rig rig (x, 44100.0, mode.low);
            rig.s.spliceCooldown = 1000;
            const double moved = rig.spliceAt (p.drift);
            EXPECT_EQ (moved != 0.0, p.splices) << "drift " << p.drift;
            EXPECT_EQ (rig.s.spliceCooldown, p.splices ? 0 : 999) << "drift " << p.drift;
        }
    }
}

// Excess below one period beyond the band: a jump of one period; 1.5 periods beyond: two.
TEST (PsolaShifterSplice, JumpCoversTheExcessInWholePeriods)
{
    struct Case
    {
        double drift, periods;
    };
    const Case cases[] = {
        {220.5 + 10.0, -1.0}, {220.5 + 220.0, -1.0}, {220.5 + 1.5 * 220.5, -2.0},
        {-220.5 - 10.0, 1.0}, {-220.5 - 220.0, 1.0}, {-220.5 - 1.5 * 220.5, 2.0},
    };
    const auto x = tone (220.5);
    for (const auto& c : cases)
    {
        Rig rig (x);
        const double moved = rig.spliceAt (c.drift);
        EXPECT_NEAR (moved, c.periods * 220.5, 0.1) << "drift " << c.drift;
    }
}

// When one period correlates badly (below 0.75) and two periods correlate more than 0.12 better, the
// two-period jump is taken; otherwise the one-period jump stays.
TEST (PsolaShifterSplice, TwoPeriodRetry)
{
    // Equal parts of 200 Hz and 100 Hz: at one period of 200 Hz the 100 Hz part is in antiphase.
    const auto a = TestSignals::sine (200.0, 44100.0, 30000, 0.3f);
    const auto b = TestSignals::sine (100.0, 44100.0, 30000, 0.3f);
    std::vector<float> octave (a.size());
    for (size_t n = 0; n < a.size(); ++n)
        octave[n] = a[n] + b[n];
    // Near-silent noise splices whatever its similarity, so the choice of jump shows.
    const auto hush = TestSignals::noise (30000, 0.001f, 4);

    struct Case
    {
        const char* name;
        const std::vector<float>& x;
        bool retryWins;
    };
    for (const auto& c : {Case{"octave", octave, true}, Case{"near-silent noise", hush, false}})
    {
        for (const int direction : {-1, 1}) // of the jump: back from above the band, forward from below
        {
            Rig rig (c.x);
            const double drift = direction < 0 ? 220.5 + 20.0 : -220.5 - 20.0;
            double c1, m1, l1, c2, m2, l2;
            const double pos = rig.ideal() + drift;
            rig.s.bestJump (pos, 220.5, 1.0, direction, c1, m1, l1);
            const double j2 = rig.s.bestJump (pos, 220.5, 2.0, direction, c2, m2, l2);
            ASSERT_LT (c1, 0.75) << c.name;
            ASSERT_EQ (c2 - c1 > 0.12, c.retryWins) << c.name << ": correlations " << c1 << ", " << c2;

            const double moved = rig.spliceAt (drift);
            if (c.retryWins)
                EXPECT_NEAR (moved, direction * j2, 1e-9) << c.name;
            else
                EXPECT_TRUE (moved * direction >= 188.0 && moved * direction <= 254.0)
                    << c.name << ": moved " << moved;
            EXPECT_EQ (rig.s.fadeCorrelation, std::clamp (c.retryWins ? c2 : c1, 0.0, 1.0));
        }
    }
}

// Outside the band but inside the hard limits, an audible poor match is rejected and the search
// waits spliceRetry calls (four times that when unvoiced); near-silent audio splices anyway.
TEST (PsolaShifterSplice, RejectionAndCooldown)
{
    const auto loud = TestSignals::noise (30000, 0.3f, 8);
    for (const bool voiced : {true, false})
    {
        SCOPED_TRACE (voiced ? "voiced" : "unvoiced");
        Rig rig (loud);
        rig.s.voiced = voiced;
        const int wait = voiced ? 132 : 528;
        EXPECT_EQ (rig.spliceAt (240.0), 0.0);
        EXPECT_EQ (rig.s.spliceCooldown, wait);
        EXPECT_EQ (rig.s.fadeLeft, 0);
        for (int k = 1; k <= wait; ++k)
        {
            ASSERT_EQ (rig.spliceAt (240.0 + k * 0.01), 0.0);
            ASSERT_EQ (rig.s.spliceCooldown, wait - k);
        }
        // The deferral has run out: the next call searches again, and rejects again.
        EXPECT_EQ (rig.spliceAt (250.0), 0.0);
        EXPECT_EQ (rig.s.spliceCooldown, wait);
        // Back inside the band the deferral is cleared.
        EXPECT_EQ (rig.spliceAt (100.0), 0.0);
        EXPECT_EQ (rig.s.spliceCooldown, 0);
    }

    for (const float level : {0.002f, 0.0f})
    {
        Rig rig (TestSignals::noise (30000, level, 8)); // RMS 0.0012: below the audibility limit
        EXPECT_NE (rig.spliceAt (240.0), 0.0) << "amplitude " << level;
        EXPECT_EQ (rig.s.fadeLeft, 110);
        if (level == 0.0f)
            EXPECT_EQ (rig.s.fadeCorrelation, 0.0);
    }
}

// Beyond a hard limit the splice happens on the first call, whatever the deferral and the match.
TEST (PsolaShifterSplice, UrgentDriftSplicesAtOnce)
{
    const auto loud = TestSignals::noise (30000, 0.3f, 8);
    for (const double drift : {746.0, -662.0})
    {
        Rig rig (loud);
        rig.s.spliceCooldown = 100000;
        const double moved = rig.spliceAt (drift);
        EXPECT_NE (moved, 0.0) << "drift " << drift;
        EXPECT_EQ (moved > 0.0, drift < 0.0);
        EXPECT_EQ (rig.s.spliceCooldown, 0);
        EXPECT_LT (rig.s.fadeCorrelation, 0.5) << "noise cannot match";
        // The splice brings the head back inside the band.
        EXPECT_LE (std::abs (rig.s.readPos - rig.ideal()), 220.5 + 0.5) << "drift " << drift;
    }
}

// F = 16 when P / 2 < 16, else min(max(L / 4, 16), P / 2), truncated; never below 16.
TEST (PsolaShifterSplice, CrossfadeLength)
{
    struct Case
    {
        double rate;
        bool low;
        double period;
        int fadeLength;
    };
    const Case cases[] = {
        {44100.0, false, 220.5, 110}, {44100.0, true, 220.5, 98},   {44100.0, false, 40.0, 20},
        {44100.0, false, 678.0, 203}, {44100.0, true, 678.0, 98},   {22050.0, false, 10.0, 16},
        {16000.0, true, 31.0, 16},    {96000.0, false, 480.0, 240},
    };
    for (const auto& c : cases)
    {
        Rig rig (silentInput(), c.rate, c.low, c.period);
        ASSERT_NE (rig.spliceAt (1.2 * std::max (c.period, rig.s.minPeriod)), 0.0);
        EXPECT_EQ (rig.s.fadeLength, c.fadeLength)
            << c.rate << " Hz, " << (c.low ? "low" : "normal") << ", period " << c.period;
        EXPECT_EQ (rig.s.fadeLeft, c.fadeLength);
    }
}

// The refined jump lands on the true period within a small fraction of a sample; a search that
// stopped at the best integer candidate would be off by up to half a sample.
TEST (PsolaShifterSplice, RefinedJumpFindsTheTruePeriod)
{
    struct Case
    {
        double rate, truePeriod, nominal, n;
    };
    const Case cases[] = {
        {44100.0, 220.0, 220.5, 1.0},
        {44100.0, 220.3, 220.5, 1.0},
        {44100.0, 220.5, 220.5, 1.0},
        {44100.0, 220.8, 220.5, 1.0},
        {44100.0, 210.37, 220.5, 1.0},
        {44100.0, 220.3, 220.5, 2.0},
        {44100.0, 100.1, 100.0, 3.0},
        {44100.0, 600.7, 600.0, 1.0},
        {48000.0, 333.33, 330.0, 1.0},
        // 96 kHz searches every second candidate, then the winner's neighbours: an even and an odd lag.
        {96000.0, 440.0, 441.0, 1.0},
        {96000.0, 441.0, 441.0, 1.0},
        {96000.0, 440.3, 441.0, 1.0},
        {192000.0, 880.6, 882.0, 1.0},
    };
    for (const auto& c : cases)
    {
        for (const int direction : {-1, 1})
        {
            Rig rig (tone (c.truePeriod, c.rate, 60000), c.rate, false, c.nominal);
            const double pos = rig.ideal() + (direction < 0 ? 100.3 : -1500.6);
            double correlation, match, level;
            const double jump = rig.s.bestJump (pos, c.nominal, c.n, direction, correlation, match, level);
            EXPECT_NEAR (jump, c.n * c.truePeriod, 0.05) << c.rate << " Hz, true period " << c.truePeriod
                                                         << ", n " << c.n << ", direction " << direction;
            EXPECT_GT (correlation, 0.99); // at the best integer lag, up to half a sample off the peak
            EXPECT_NEAR (match, correlation, 1e-3);
        }
    }
}

// Candidates run from max(2, J - R) to J + R; the refinement is skipped at either end, and among
// equal correlations the shortest jump wins (also against the fine pass at 96 kHz).
TEST (PsolaShifterSplice, CandidateRangeEdgesAndTies)
{
    struct Case
    {
        const char* name;
        std::vector<float> x;
        double rate, nominal, jump;
    };
    const std::vector<float> dc (30000, 0.25f);
    const Case cases[] = {
        // Periods of 180 and 330 samples: the correlation falls, or rises, across 188..254.
        {"falls across the range: jmin", tone (180.0), 44100.0, 220.5, 188.0},
        {"rises across the range: jmax", tone (330.0), 44100.0, 220.5, 254.0},
        {"slow signal, tiny period: never below 2", TestSignals::sine (30.0, 44100.0, 30000), 44100.0, 3.0,
         2.0},
        {"period 1: never below 2", TestSignals::sine (30.0, 44100.0, 30000), 44100.0, 1.0, 2.0},
        {"all equal: the shortest", dc, 44100.0, 220.5, 188.0},
        {"all equal at 96 kHz: the coarse winner keeps the tie", dc, 96000.0, 441.0, 375.0},
    };
    for (const auto& c : cases)
    {
        Rig rig (c.x, c.rate, false, c.nominal);
        double correlation, match, level;
        const double jump =
            rig.s.bestJump (rig.ideal() + 50.0, c.nominal, 1.0, -1, correlation, match, level);
        EXPECT_EQ (jump, c.jump) << c.name;
    }
}

// correlation, match and level of the best candidate, on segments whose energies differ.
TEST (PsolaShifterSplice, MatchWeighsEnergy)
{
    // Two periods back lies the same waveform at a third of the amplitude: correlation 1,
    // match 2 x 3 / (9 + 1) = 0.6, level the louder segment's RMS.
    auto x = tone (220.5, 44100.0, 30000);
    const auto reference = x;
    Rig probe (x);
    const auto centre = (std::int64_t) std::llround (probe.ideal());
    for (std::int64_t n = 0; n < centre - 200; ++n)
        x[(size_t) n] /= 3.0f;
    Rig rig (x);
    double correlation, match, level;
    const double jump = rig.s.bestJump ((double) centre, 220.5, 2.0, -1, correlation, match, level);
    EXPECT_NEAR (jump, 441.0, 0.1);
    EXPECT_NEAR (correlation, 1.0, 1e-4);
    EXPECT_NEAR (match, 0.6, 1e-3);
    // The reference segment: offsets -165 .. 163 at stride 2 around the head, unattenuated.
    double energy = 0.0;
    for (int o = -165; o < 165; o += 2)
        energy += (double) reference[(size_t) (centre + o)] * reference[(size_t) (centre + o)];
    EXPECT_NEAR (level, std::sqrt (energy / 165.0), 1e-9);

    // Silence: every quotient stays finite and zero.
    Rig quiet (silentInput());
    const double j = quiet.s.bestJump (quiet.ideal(), 220.5, 1.0, -1, correlation, match, level);
    EXPECT_EQ (correlation, 0.0);
    EXPECT_EQ (match, 0.0);
    EXPECT_EQ (level, 0.0);
    EXPECT_EQ (j, 188.0);
}

// The compared segments: centred on the read head when there is room (window 330 at stride 2 for
// P = 220.5), pushed back so that nothing within 10 samples of the newest is read when there is not.
TEST (PsolaShifterSplice, ComparedSegmentsStayInTheirWindow)
{
    const auto x = tone (220.5, 44100.0, 30000);

    // Ample room: the reference reads offsets -165 .. 163, the candidates 188 .. 254 earlier.
    {
        Rig rig (x);
        const std::int64_t c = 20000;
        for (std::int64_t n = 0; n < 30000; ++n)
            if (n < c - 254 - 165 || n > c + 163)
                rig.s.history[(size_t) n] = kNaN;
        double correlation, match, level;
        rig.s.bestJump ((double) c + 0.3, 220.5, 1.0, -1, correlation, match, level);
        EXPECT_TRUE (std::isfinite (level));
        EXPECT_GT (correlation, 0.999);
        for (const std::int64_t edge : {c - 165, c + 163})
        {
            Rig probe (x);
            probe.s.history[(size_t) edge] = kNaN;
            probe.s.bestJump ((double) c, 220.5, 1.0, -1, correlation, match, level);
            EXPECT_TRUE (std::isnan (level)) << "the reference window must reach offset " << edge - c;
        }
    }

    // Close to the newest sample, in both directions: the last 10 written samples and everything
    // beyond are never read.
    for (const int direction : {-1, 1})
        for (const std::int64_t gap : {10, 11, 40, 200})
        {
            Rig rig (x);
            const std::int64_t jmax = 254;
            const std::int64_t c = rig.s.written - 10 - gap - (direction > 0 ? jmax : 0);
            for (std::int64_t n = rig.s.written - 10; n < 65536; ++n)
                rig.s.history[(size_t) n] = kNaN;
            double correlation, match, level;
            const double jump = rig.s.bestJump ((double) c, 220.5, 1.0, direction, correlation, match, level);
            EXPECT_TRUE (std::isfinite (level) && std::isfinite (match))
                << "direction " << direction << ", gap " << gap;
            EXPECT_GT (correlation, 0.999) << "direction " << direction << ", gap " << gap;
            EXPECT_NEAR (jump, 220.5, 0.1);
        }
}
