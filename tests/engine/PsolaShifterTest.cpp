#include "AllocationGuard.h"
#include "OpenShifter.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Runs the shifter over a whole signal in blocks of blockSize, returning the output.
std::vector<float> run (OpenShifter& shifter, std::vector<float> x, int blockSize = 256)
{
    for (size_t i = 0; i < x.size(); i += (size_t) blockSize)
        shifter.process (x.data() + i, (int) std::min<size_t> ((size_t) blockSize, x.size() - i));
    return x;
}

// A shifter with its history filled by hand: absolute sample n holds x[n].
void fillHistory (OpenShifter& shifter, const std::vector<float>& x)
{
    for (size_t n = 0; n < x.size(); ++n)
        shifter.history[n & 0xFFFF] = x[n];
    shifter.written = (std::int64_t) x.size();
}

// The exact interpolation in double: windowed sinc, same window, normalised the same way.
double besselI0 (double y)
{
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 60; ++k)
    {
        term *= (y / (2.0 * k)) * (y / (2.0 * k));
        sum += term;
    }
    return sum;
}
} // namespace

// The values before the first prepare (those of 44.1 kHz, periods rounded) and after it at common rates.
TEST (PsolaShifter, ConfigurationBeforeAndAfterPrepare)
{
    struct Row
    {
        double rate; // 0 = fresh object, never prepared
        int latencyNormal, latencyLow, hop, searchStep;
        double minPeriod, maxPeriod, period;
        int releaseSamples, forgetSamples, refHoldLimit;
    };
    const Row rows[] = {
        {0.0, 822, 403, 132, 1, 40.0, 678.0, 220.0, 1102, 5292, -1},
        {44100.0, 822, 403, 132, 1, 44100.0 / 1100, 44100.0 / 65, 220.5, 1102, 5292, 668},
        {48000.0, 886, 433, 144, 1, 48000.0 / 1100, 48000.0 / 65, 240.0, 1200, 5760, 666},
        {96000.0, 1677, 802, 288, 2, 96000.0 / 1100, 96000.0 / 65, 480.0, 2400, 11520, 666},
        {192000.0, 3258, 1540, 576, 4, 192000.0 / 1100, 192000.0 / 65, 960.0, 4800, 23040, 666},
    };
    for (const auto& row : rows)
    {
        for (const bool low : {false, true})
        {
            SCOPED_TRACE (testing::Message() << "rate " << row.rate << (low ? " low latency" : " normal"));
            OpenShifter s;
            s.setLowLatency (low);
            if (row.rate > 0.0)
            {
                // Leave traces of running state and settings: prepare must reset the first, keep the second.
                s.perBlock.amount = 0.25f;
                s.perBlock.mix = 0.5f;
                s.lastDegree = 5;
                s.targetRatio = 1.3;
                s.written = 12345;
                s.prepare (row.rate, 512);
                EXPECT_EQ (s.sampleRate, row.rate);
                EXPECT_EQ (s.latency, low ? row.latencyLow : row.latencyNormal);
                EXPECT_EQ (s.tracker.lowLatency, low);
                EXPECT_EQ (s.tracker.refHoldLimit, row.refHoldLimit);
                EXPECT_EQ (s.history.size(), 65536u);
                EXPECT_EQ (s.sinc, PsolaShifter::sincTable().taps.data());
                EXPECT_EQ (s.perBlock.amount, 0.25f);
                EXPECT_EQ (s.perBlock.mix, 0.5f);
            }
            else
            {
                EXPECT_EQ (s.sampleRate, 44100.0);
                EXPECT_EQ (s.latency, low ? 403 : 822); // the mode moves the latency, prepared or not
                EXPECT_TRUE (s.history.empty());
                EXPECT_EQ (s.sinc, nullptr);
                EXPECT_EQ (s.perBlock.amount, 1.0f);
                EXPECT_EQ (s.perBlock.retuneMs, 40.0f);
                EXPECT_EQ (s.perBlock.mix, 1.0f);
                EXPECT_EQ (s.perBlock.vibratoCents, 0.0f);
                EXPECT_EQ (s.perBlock.vibratoHz, 5.5f);
                EXPECT_EQ (s.scale().tonicHz(), 261.6255653005986);
                EXPECT_FALSE (s.scale().isSet());
                EXPECT_EQ (s.scale().onMask(), 0xFFFFFFFFu);
                for (int i = 0; i < 24; ++i)
                    EXPECT_FALSE (s.scale().isOn (i) || s.scale().isBypassed (i));
            }
            EXPECT_EQ (s.latencyNormal, row.latencyNormal);
            EXPECT_EQ (s.latencyLow, row.latencyLow);
            EXPECT_EQ (s.hop, row.hop);
            EXPECT_EQ (s.hopCountdown, row.hop);
            EXPECT_EQ (s.spliceRetry, row.hop);
            EXPECT_EQ (s.spliceCooldown, 0);
            EXPECT_EQ (s.searchStep, row.searchStep);
            EXPECT_DOUBLE_EQ (s.minPeriod, row.minPeriod);
            EXPECT_DOUBLE_EQ (s.maxPeriod, row.maxPeriod);
            EXPECT_DOUBLE_EQ (s.period, row.period);
            EXPECT_EQ (s.releaseSamples, row.releaseSamples);
            EXPECT_EQ (s.forgetSamples, row.forgetSamples);
            EXPECT_EQ (s.written, 0);
            EXPECT_EQ (s.readPos, 0.0);
            EXPECT_FALSE (s.started);
            EXPECT_EQ (s.fadeLeft, 0);
            EXPECT_EQ (s.fadeLength, 1);
            EXPECT_EQ (s.fadeCorrelation, 1.0);
            EXPECT_EQ (s.ratio, 1.0);
            EXPECT_EQ (s.targetRatio, 1.0);
            EXPECT_EQ (s.detectedHz, 0.0);
            EXPECT_EQ (s.confidence, 0.0);
            EXPECT_FALSE (s.voiced);
            EXPECT_EQ (s.unvoicedSamples, 268435456);
            EXPECT_EQ (s.vibratoPhase, 0.0);
            EXPECT_EQ (s.lastDegree, -1);
        }
    }
}

// The latency mode is one switch: the reported latency, the read head's target and the tracker's window
// follow it together, before and after prepare, and back.
TEST (PsolaShifter, LowLatencySwitchMovesLatencyAndTrackerTogether)
{
    OpenShifter s;
    for (const bool prepared : {false, true})
    {
        if (prepared)
            s.prepare (48000.0, 512);
        for (const bool low : {true, false, true})
        {
            s.setLowLatency (low);
            EXPECT_EQ (s.isLowLatency(), low);
            EXPECT_EQ (s.periodTracker().lowLatency, low);
            EXPECT_EQ (s.latencySamples(), low ? s.latencyLow : s.latencyNormal);
        }
    }
    EXPECT_EQ (s.latencySamples(), 433); // 48 kHz, low
}

// A setting that is not a finite number never reaches the engine: the field keeps its last value, the
// others still change.
TEST (PsolaShifter, SettingsThatAreNotNumbersKeepTheLastValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float PsolaShifter::Settings::*field;
        const char* name;
    };
    const Case cases[] = {{&PsolaShifter::Settings::amount, "amount"},
                          {&PsolaShifter::Settings::retuneMs, "retuneMs"},
                          {&PsolaShifter::Settings::mix, "mix"},
                          {&PsolaShifter::Settings::vibratoCents, "vibratoCents"},
                          {&PsolaShifter::Settings::vibratoHz, "vibratoHz"}};
    for (const auto& c : cases)
        for (const float bad : {nan, inf, -inf})
        {
            PsolaShifter s;
            PsolaShifter::Settings good;
            good.amount = 0.5f;
            good.retuneMs = 12.0f;
            good.mix = 0.75f;
            good.vibratoCents = 3.0f;
            good.vibratoHz = 6.0f;
            s.setSettings (good);

            PsolaShifter::Settings next;
            next.amount = 0.25f;
            next.retuneMs = 30.0f;
            next.mix = 0.5f;
            next.vibratoCents = 7.0f;
            next.vibratoHz = 4.0f;
            next.*c.field = bad;
            s.setSettings (next);
            for (const auto& other : cases)
                EXPECT_EQ (s.settings().*other.field,
                           other.field == c.field ? good.*other.field : next.*other.field)
                    << other.name << " after a bad " << c.name << " (" << bad << ")";
        }
}

TEST (PsolaShifter, SincTableRows)
{
    const auto& taps = PsolaShifter::sincTable().taps;
    ASSERT_EQ (taps.size(), 257u * 16u);
    EXPECT_EQ (&taps, &PsolaShifter::sincTable().taps); // one shared instance
    const auto tap = [&taps] (int row, int j) { return taps[(size_t) (16 * row + j)]; };

    // Row 0 reads the sample itself.
    EXPECT_NEAR (tap (0, 7), 1.0f, 1e-7f);
    for (int j = 0; j < 16; ++j)
        if (j != 7)
            EXPECT_LT (std::abs (tap (0, j)), 4e-17f) << "row 0 tap " << j;

    // Row 128 sits half-way between taps 7 and 8.
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ (tap (128, j), tap (128, 15 - j)) << "row 128 tap " << j;
    EXPECT_NEAR (tap (128, 7), 0.630088, 5e-7);
    EXPECT_NEAR (tap (128, 0), -0.001532, 5e-7);

    // Row 256 is row 0 moved by one tap.
    EXPECT_NEAR (tap (256, 8), 1.0f, 1e-7f);
    for (int j = 0; j < 16; ++j)
        if (j != 8)
            EXPECT_LT (std::abs (tap (256, j)), 4e-17f) << "row 256 tap " << j;

    // Unit gain at DC, and each row matches the windowed sinc at its own offset.
    for (int r = 0; r <= 256; ++r)
    {
        double sum = 0.0, raw[16], rawSum = 0.0;
        for (int j = 0; j < 16; ++j)
        {
            sum += tap (r, j);
            const double x = (j - 7) - r / 256.0, u = x / 8.0;
            const double s = std::abs (x) < 1e-9 ? 1.0 : std::sin (M_PI * x) / (M_PI * x);
            raw[j] =
                std::abs (u) >= 1.0 ? 0.0 : s * besselI0 (6.0 * std::sqrt (1.0 - u * u)) / besselI0 (6.0);
            rawSum += raw[j];
        }
        EXPECT_NEAR (sum, 1.0, 16 * 6e-8) << "row " << r;
        for (int j = 0; j < 16; ++j)
            EXPECT_NEAR (tap (r, j), raw[j] / rawSum, 1e-7) << "row " << r << " tap " << j;
    }
}

// A band-limited sine read between its samples must come back as the sine at that position:
// this pins the table's orientation (tap j reads i - 7 + j) and the blend between rows.
TEST (PsolaShifter, ReadInterpReconstructsABandLimitedSignal)
{
    OpenShifter s;
    s.prepare (44100.0, 512);
    const double hz = 1234.5;
    const auto x = TestSignals::sine (hz, 44100.0, 4000, 0.5f);
    fillHistory (s, x);

    double worst = 0.0, worstAt = 0.0;
    for (double pos = 100.0; pos < 3900.0; pos += 0.37)
    {
        const double expected = 0.5 * std::sin (2.0 * M_PI * hz * pos / 44100.0);
        const double err = std::abs (s.readInterp (pos) - expected);
        if (err > worst)
        {
            worst = err;
            worstAt = pos;
        }
    }
    EXPECT_LT (worst, 2e-4) << "worst error at position " << worstAt;

    // Integer positions return the sample itself, to rounding.
    for (int pos = 100; pos < 200; ++pos)
        EXPECT_NEAR (s.readInterp (pos), x[(size_t) pos], 1e-7) << "position " << pos;
}

TEST (PsolaShifter, ReadInterpClampsToWrittenSamples)
{
    OpenShifter s;
    s.prepare (44100.0, 512);
    fillHistory (s, TestSignals::noise (1000, 0.5f, 3));
    // Beyond the clamp the history holds garbage that a read must never touch.
    for (int n = 1000; n < 1100; ++n)
        s.history[(size_t) n] = std::numeric_limits<float>::quiet_NaN();
    for (int n = 65536 - 100; n < 65536; ++n)
        s.history[(size_t) n] = std::numeric_limits<float>::quiet_NaN();

    const float top = s.readInterp (991.0), bottom = s.readInterp (8.0);
    EXPECT_TRUE (std::isfinite (top));
    EXPECT_TRUE (std::isfinite (bottom));
    for (const double pos : {991.0001, 992.5, 999.0, 1000.0, 5000.0, 1e12})
        EXPECT_EQ (s.readInterp (pos), top) << "position " << pos;
    for (const double pos : {7.9999, 7.0, 0.0, -3.5, -1e12})
        EXPECT_EQ (s.readInterp (pos), bottom) << "position " << pos;
    EXPECT_NE (s.readInterp (990.75), top);
    EXPECT_NE (s.readInterp (8.25), bottom);
}

// A read whose taps straddle the end of the history gives exactly what the same samples give
// anywhere else.
TEST (PsolaShifter, ReadInterpAcrossTheHistoryWrap)
{
    OpenShifter wrapped, plain;
    wrapped.prepare (44100.0, 512);
    plain.prepare (44100.0, 512);
    const auto x = TestSignals::noise (40, 0.5f, 9);
    const std::int64_t wrapStart = 65536 - 20, plainStart = 1000;
    for (size_t k = 0; k < x.size(); ++k)
    {
        wrapped.history[(size_t) ((wrapStart + (std::int64_t) k) & 0xFFFF)] = x[k];
        plain.history[(size_t) (plainStart + (std::int64_t) k)] = x[k];
    }
    wrapped.written = wrapStart + 40;
    plain.written = plainStart + 40;
    for (int k = 8; k < 31; ++k)
        for (const double frac : {0.0, 0.25, 0.5, 0.8125})
            EXPECT_EQ (wrapped.readInterp ((double) (wrapStart + k) + frac),
                       plain.readInterp ((double) (plainStart + k) + frac))
                << "offset " << k << " + " << frac;
}

TEST (PsolaShifter, StartUpIsExactSilenceWhateverTheMix)
{
    for (const float mix : {0.0f, 0.5f, 1.0f})
        for (const bool low : {false, true})
        {
            OpenShifter s;
            s.setLowLatency (low);
            s.prepare (44100.0, 512);
            s.perBlock.mix = mix;
            const auto in = TestSignals::noise (2000, 0.5f, 5);
            const auto out = run (s, in, 100);
            const size_t silent = (size_t) s.latency + 9; // 831 normal, 412 low
            for (size_t n = 0; n < silent; ++n)
                ASSERT_EQ (out[n], 0.0f) << "mix " << mix << ", sample " << n;
            EXPECT_NE (out[silent], 0.0f) << "mix " << mix << ": output must start at sample " << silent;
            if (mix == 0.0f)
                EXPECT_EQ (out[silent], in[9]);
        }
}

// Ratio 1 and no vibrato: the read head stays on the ideal place, so the output is the input
// delayed by latency (row 0 of the table is a unit impulse up to rounding) and nothing splices.
TEST (PsolaShifter, TransparentAtRatioOne)
{
    for (const double rate : {44100.0, 48000.0})
        for (const bool low : {false, true})
        {
            OpenShifter s;
            s.setLowLatency (low);
            s.prepare (rate, 512);
            const auto in = TestSignals::sungVoice (rate, 2.0, 11);
            std::vector<float> out = in;
            bool spliced = false;
            double worst = 0.0;
            for (size_t n = 0; n < out.size(); ++n)
            {
                s.process (&out[n], 1);
                spliced = spliced || s.fadeLeft > 0;
                if (n >= (size_t) s.latency + 9)
                    worst = std::max (worst, (double) std::abs (out[n] - in[n - (size_t) s.latency]));
            }
            EXPECT_FALSE (spliced) << rate << " Hz, low " << low;
            EXPECT_LT (worst, 2e-7) << rate << " Hz, low " << low;
            EXPECT_EQ (s.readPos, (double) (s.written - s.latency)); // still on the ideal place
        }
}

TEST (PsolaShifter, DryMixIsTheExactlyDelayedInput)
{
    OpenShifter s;
    s.prepare (48000.0, 512);
    s.perBlock.mix = 0.0f;
    s.perBlock.vibratoCents = 50.0f; // the wet path moves, the dry path must not care
    const auto in = TestSignals::sungVoice (48000.0, 1.0, 3);
    const auto out = run (s, in, 64);
    for (size_t n = (size_t) s.latency + 9; n < in.size(); ++n)
        ASSERT_EQ (out[n], in[n - (size_t) s.latency]) << "sample " << n;
}

// Non-finite and huge samples are stored, analysed and mixed as 0 in both paths.
TEST (PsolaShifter, BadSamplesBehaveAsZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1e6f, -1e6f, 3e38f};
    auto in = TestSignals::sungVoice (44100.0, 0.5, 5);
    auto clean = in;
    for (size_t k = 0; k < 60; ++k)
    {
        const size_t at = 1000 + 271 * k;
        in[at] = bad[k % 6];
        clean[at] = 0.0f;
    }
    for (const float mix : {0.0f, 0.7f, 1.0f})
    {
        OpenShifter a, b;
        a.prepare (44100.0, 512);
        b.prepare (44100.0, 512);
        a.perBlock.mix = b.perBlock.mix = mix;
        a.perBlock.vibratoCents = b.perBlock.vibratoCents = 30.0f;
        const auto outBad = run (a, in, 128);
        const auto outClean = run (b, clean, 128);
        for (size_t n = 0; n < in.size(); ++n)
            ASSERT_EQ (outBad[n], outClean[n]) << "mix " << mix << ", sample " << n;
    }

    // Just below the limit a sample is kept as it is.
    OpenShifter s;
    s.prepare (44100.0, 512);
    float edge[] = {999999.94f, -999999.94f, 1e6f};
    s.process (edge, 3);
    EXPECT_EQ (s.history[0], 999999.94f);
    EXPECT_EQ (s.history[1], -999999.94f);
    EXPECT_EQ (s.history[2], 0.0f);
}

TEST (PsolaShifter, NoSubnormalOutput)
{
    OpenShifter s;
    s.prepare (44100.0, 512);
    s.perBlock.mix = 0.5f;
    std::vector<float> in (5000);
    for (size_t n = 0; n < in.size(); ++n)
        in[n] =
            (n % 3 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::denorm_min() * (float) (1 + n % 1000);
    const auto out = run (s, in, 512);
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_NE (std::fpclassify (out[n]), FP_SUBNORMAL) << "sample " << n;
}

// Step = ratio x 2^(sin(phase) x depth / 1200), limited to [0.6, 1.6]; no phase motion at
// depths of 0.01 cent or less. The read head's advance per sample shows the step.
TEST (PsolaShifter, VibratoModulatesTheStepWithinLimits)
{
    struct Case
    {
        double ratio;
        float depth;
    };
    for (const auto c :
         {Case{1.0, 50.0f}, Case{1.6, 50.0f}, Case{0.6, 25.0f}, Case{1.0, 0.01f}, Case{1.0, 0.011f}})
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio << ", depth " << c.depth);
        OpenShifter s;
        s.prepare (44100.0, 512);
        s.perBlock.vibratoCents = c.depth;
        s.perBlock.vibratoHz = 40.0f; // several cycles within the run
        auto in = TestSignals::sine (200.0, 44100.0, 2000);
        run (s, std::vector<float> (in.begin(), in.begin() + 900), 900); // places the head
        s.hopCountdown = 1 << 30;                                        // no analysis resets the ratio
        s.ratio = s.targetRatio = c.ratio;
        const double phaseBefore = s.vibratoPhase;

        double maxStep = 0.0;
        for (size_t n = 900; n < 1100; ++n)
        {
            const double pos = s.readPos, phase = s.vibratoPhase;
            s.process (&in[n], 1);
            ASSERT_EQ (s.fadeLeft, 0);
            const double step = s.readPos - pos;
            const double expected =
                c.depth > 0.01f
                    ? std::clamp (c.ratio * std::exp2 (std::sin (phase) * c.depth / 1200.0), 0.6, 1.6)
                    : c.ratio;
            ASSERT_NEAR (step, expected, 1e-10) << "sample " << n;
            maxStep = std::max (maxStep, step);
        }
        EXPECT_LE (maxStep, 1.6 + 1e-12); // the position's own rounding only
        EXPECT_EQ (s.ratio, c.ratio);     // the stored ratio is never modulated
        if (c.depth <= 0.01f)
            EXPECT_EQ (s.vibratoPhase, phaseBefore);
        else
        {
            EXPECT_NE (s.vibratoPhase, phaseBefore);
            EXPECT_GE (s.vibratoPhase, 0.0);
            EXPECT_LE (s.vibratoPhase, 2.0 * M_PI);
        }
    }
}

// One crossfade sample: S = k^2 (3 - 2k) of the old head, 1 - S of the new one, times the gain
// that keeps the power constant for the stated correlation.
TEST (PsolaShifter, CrossfadeBlendAndGain)
{
    struct Case
    {
        int fadeLeft, fadeLength;
        double correlation, s, gain;
    };
    const Case cases[] = {
        {50, 100, 1.0, 0.5, 1.0},
        {50, 100, 0.0, 0.5, std::sqrt (2.0)},
        {50, 100, 0.5, 0.5, 1.0 / std::sqrt (0.75)},
        {80, 100, 1.0, 0.896, 1.0},
        {100, 100, 0.0, 1.0, 1.0}, // first sample: all old head
        {1, 100, 0.0, 0.0001 * 2.98, 1.0 / std::sqrt (1.0 - 2.0 * 0.000298 * (1.0 - 0.000298))},
    };
    for (const auto& c : cases)
    {
        OpenShifter s;
        s.prepare (44100.0, 512);
        auto in = TestSignals::noise (3000, 0.5f, 21);
        run (s, std::vector<float> (in.begin(), in.begin() + 2000), 2000);
        s.hopCountdown = 1 << 30;
        s.fadePos = s.readPos - 300.3;
        s.fadeLeft = c.fadeLeft;
        s.fadeLength = c.fadeLength;
        s.fadeCorrelation = c.correlation;
        const double oldHead = s.readInterp (s.fadePos), newHead = s.readInterp (s.readPos);
        const double fadePos = s.fadePos;
        float y = in[2000];
        s.process (&y, 1);
        const double expected = (oldHead * c.s + newHead * (1.0 - c.s)) * c.gain;
        EXPECT_NEAR (y, expected, 2e-6) << "fadeLeft " << c.fadeLeft << ", correlation " << c.correlation
                                        << ": old " << oldHead << ", new " << newHead;
        EXPECT_EQ (s.fadeLeft, c.fadeLeft - 1);
        EXPECT_EQ (s.fadePos, fadePos + 1.0);
    }
}

// process() runs on the audio thread: no allocation, through analyses, splices and a mode switch.
TEST (PsolaShifter, ProcessNeverAllocates)
{
    OpenShifter s;
    s.prepare (44100.0, 512);
    bool degrees[24] = {}, bypass[24] = {};
    for (const int d : {2, 6, 10, 13, 16, 20, 23})
        degrees[d] = true;
    s.setScale (degrees, bypass, 261.6255653005986);
    s.perBlock.vibratoCents = 20.0f;
    auto voice = TestSignals::sungVoice (44100.0, 4.0, 5);
    voice[1234] = std::numeric_limits<float>::quiet_NaN();

    int splices = 0;
    size_t allocations = 0;
    for (size_t i = 0; i < voice.size(); i += 97)
    {
        if (i % 44100 < 97) // switch the latency mode every second
        {
            s.setLowLatency (!s.isLowLatency());
        }
        const int n = (int) std::min<size_t> (97, voice.size() - i);
        const bool fading = s.fadeLeft > 0;
        AllocationGuard guard;
        s.process (voice.data() + i, n);
        allocations += guard.count();
        splices += (!fading && s.fadeLeft > 0) ? 1 : 0;
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_GT (splices, 0) << "the run must exercise the splice search";
}

// Switching the latency mode while running: the dry path follows at once, the output has no gap,
// and splices walk the read head to its new place by whole periods.
TEST (PsolaShifter, LowLatencySwitchWhileRunning)
{
    const double rate = 44100.0;
    for (const bool toLow : {true, false})
    {
        SCOPED_TRACE (toLow ? "normal to low" : "low to normal");
        const auto in = TestSignals::harmonicTone (200.0, rate, (int) rate, 12);
        std::vector<float> out = in;
        const size_t switchAt = 22050;

        OpenShifter t;
        t.setLowLatency (!toLow);
        t.prepare (rate, 512);
        t.process (out.data(), (int) switchAt);
        // Switch as the processor does: flags and latency, nothing else.
        t.setLowLatency (toLow);
        const double driftBefore = t.readPos - (double) (t.written - t.latency);

        std::vector<double> jumps;
        double maxDiffOut = 0.0, maxDiffIn = 0.0;
        for (size_t n = switchAt; n < in.size(); ++n)
        {
            const double before = t.readPos;
            const bool fading = t.fadeLeft > 0;
            t.process (&out[n], 1);
            if (!fading && t.fadeLeft > 0)
                jumps.push_back (t.readPos - (before + 1.0));
            maxDiffOut = std::max (maxDiffOut, (double) std::abs (out[n] - out[n - 1]));
            maxDiffIn = std::max (maxDiffIn, (double) std::abs (in[n] - in[n - 1]));
        }
        EXPECT_NEAR (driftBefore, toLow ? -419.0 : 419.0, 1e-9); // 822 - 403 samples
        ASSERT_FALSE (jumps.empty());
        for (const double j : jumps)
            EXPECT_NEAR (std::abs (j), 220.5 * std::round (std::abs (j) / 220.5), 0.5) << "jump " << j;
        const double drift = t.readPos - (double) (t.written - t.latency);
        EXPECT_LE (std::abs (drift), 220.5) << "the read head must end within a period of its new place";
        EXPECT_EQ (jumps.size(), 1u) << "one period is enough to reach the band";
        EXPECT_EQ (jumps[0] > 0.0, toLow) << "a shorter latency needs a forward jump";
        EXPECT_LE (maxDiffOut, 1.05 * maxDiffIn) << "a click at the switch";

        // No gap: every 5 ms of output after the switch carries the tone.
        for (size_t n = switchAt; n + 220 < in.size(); n += 220)
        {
            double e = 0.0;
            for (size_t k = n; k < n + 220; ++k)
                e += (double) out[k] * out[k];
            ASSERT_GT (std::sqrt (e / 220.0), 0.1) << "output gap at sample " << n;
        }
    }
}

// Reads are batched inside process(); the output must not depend on how the audio is cut into
// blocks, down to the last bit, through analyses, splices, crossfades and a latency switch.
TEST (PsolaShifter, OutputDoesNotDependOnTheBlockSize)
{
    const double rate = 44100.0;
    const auto voice = TestSignals::sungVoice (rate, 3.0, 17);
    const size_t switchAt = 70000;
    // Only the tonic allowed: shifts of up to 600 cents, so the head splices often.
    bool degrees[24] = {}, bypass[24] = {};
    degrees[0] = true;

    const auto render = [&] (int blockSize, int& splices)
    {
        OpenShifter s;
        s.prepare (rate, blockSize);
        s.setScale (degrees, bypass, 261.6255653005986);
        s.perBlock.retuneMs = 5.0f;
        s.perBlock.vibratoCents = 15.0f;
        auto x = voice;
        splices = 0;
        for (size_t i = 0; i < x.size();)
        {
            if (i == switchAt)
            {
                s.setLowLatency (true);
            }
            const size_t segmentEnd = i < switchAt ? switchAt : x.size();
            const int n = (int) std::min<size_t> ((size_t) blockSize, segmentEnd - i);
            const int fadeBefore = s.fadeLeft;
            s.process (x.data() + i, n);
            splices += s.fadeLeft > fadeBefore ? 1 : 0; // counts most splices; enough to prove they ran
            i += (size_t) n;
        }
        return x;
    };

    int splices = 0;
    const auto reference = render (1, splices);
    EXPECT_GT (splices, 20);
    for (const int blockSize : {2, 7, 64, 512, 4096})
    {
        int unused;
        const auto out = render (blockSize, unused);
        for (size_t n = 0; n < out.size(); ++n)
            ASSERT_EQ (out[n], reference[n]) << "block size " << blockSize << ", sample " << n;
    }
}

namespace
{
// process() written out sample by sample from the public pieces, the plain way: every read through
// readInterp(), every sample offered to maybeSplice(). The real process() batches and reorders
// work for speed; it must still give exactly this.
void referenceProcess (OpenShifter& s, float* samples, int count)
{
    const double a = std::exp (-1.0 / std::max (1.0, s.perBlock.retuneMs * 0.001 * s.sampleRate));
    const double cV = std::clamp (1.0 - a, 2e-5, 1.0);
    const double tau =
        s.perBlock.retuneMs < 10.0f ? 0.01 : std::min (60.0, (double) s.perBlock.retuneMs) * 0.001;
    const double cU = std::clamp (1.0 - std::exp (-1.0 / std::max (1.0, s.sampleRate * tau)), 2e-5, 1.0);
    for (int i = 0; i < count; ++i)
    {
        float x = samples[i];
        if (!(std::abs (x) < 1000000.0f))
            x = 0.0f;
        s.history[(size_t) (s.written & 0xFFFF)] = x;
        s.written += 1;
        const std::int64_t newest = s.written - 1;
        s.tracker.pushSample (x);
        if (s.hopCountdown-- <= 1)
        {
            s.hopCountdown = s.hop;
            s.tracker.analyse (s.history.data(), 0xFFFF, s.written);
            s.updateTarget();
        }
        const std::int64_t base = newest - s.latency;
        if (base <= 8)
        {
            samples[i] = 0.0f;
            continue;
        }
        double previous = s.ratio;
        if (!s.started)
        {
            s.readPos = (double) base;
            s.started = true;
            s.fadeLeft = 0;
            previous = 1.0;
        }
        s.ratio = previous + (s.targetRatio - previous) * (s.voiced ? cV : cU);
        double r = s.ratio;
        if (s.perBlock.vibratoCents > 0.01f)
        {
            r = r * std::exp2 (std::sin (s.vibratoPhase) * s.perBlock.vibratoCents / 1200.0);
            s.vibratoPhase += 2.0 * M_PI * s.perBlock.vibratoHz / s.sampleRate;
            if (s.vibratoPhase > 2.0 * M_PI)
                s.vibratoPhase -= 2.0 * M_PI;
        }
        const double step = std::clamp (r, 0.6, 1.6);
        float wet;
        if (s.fadeLeft > 0)
        {
            const double k = (double) s.fadeLeft / s.fadeLength;
            const double S = k * k * (3.0 - 2.0 * k);
            const double gain = 1.0 / std::sqrt (1.0 - 2.0 * S * (1.0 - S) * (1.0 - s.fadeCorrelation));
            wet = (float) ((s.readInterp (s.fadePos) * S + s.readInterp (s.readPos) * (1.0 - S)) * gain);
            s.fadePos += step;
            s.fadeLeft -= 1;
        }
        else
            wet = s.readInterp (s.readPos);
        samples[i] = wet * s.perBlock.mix + (1.0f - s.perBlock.mix) * s.history[(size_t) (base & 0xFFFF)];
        s.readPos += step;
        if (s.fadeLeft <= 0)
            s.maybeSplice ((double) (base + 1));
    }
}
} // namespace

TEST (PsolaShifter, ProcessMatchesTheSampleBySampleAlgorithm)
{
    struct Case
    {
        double rate;
        float mix, vibrato, retuneMs;
        int blockSize;
    };
    const Case cases[] = {
        {44100.0, 1.0f, 0.0f, 5.0f, 512},
        {44100.0, 0.6f, 25.0f, 1.0f, 64},
        {48000.0, 1.0f, 50.0f, 40.0f, 333},
        {96000.0, 1.0f, 0.0f, 401.0f, 4096},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, mix " << c.mix << ", vibrato " << c.vibrato
                                         << ", retune " << c.retuneMs << " ms, blocks of " << c.blockSize);
        const auto voice = TestSignals::sungVoice (c.rate, 4.0, 23);
        bool degrees[24] = {}, bypass[24] = {};
        for (const int d : {0, 7, 14})
            degrees[d] = true;
        bypass[14] = true;

        OpenShifter fast, plain;
        for (auto* s : {&fast, &plain})
        {
            s->prepare (c.rate, c.blockSize);
            s->setScale (degrees, bypass, 261.6255653005986);
            s->perBlock.mix = c.mix;
            s->perBlock.vibratoCents = c.vibrato;
            s->perBlock.retuneMs = c.retuneMs;
        }
        auto a = voice, b = voice;
        int splices = 0;
        for (size_t i = 0; i < voice.size(); i += (size_t) c.blockSize)
        {
            if (i / (size_t) c.blockSize == 200) // a mode switch on the way
                for (auto* s : {&fast, &plain})
                {
                    s->setLowLatency (true);
                }
            const int n = (int) std::min<size_t> ((size_t) c.blockSize, voice.size() - i);
            fast.process (a.data() + i, n);
            const int fadeBefore = plain.fadeLeft;
            referenceProcess (plain, b.data() + i, n);
            splices += plain.fadeLeft > fadeBefore ? 1 : 0;
            ASSERT_EQ (fast.readPos, plain.readPos) << "block at " << i;
            ASSERT_EQ (fast.ratio, plain.ratio) << "block at " << i;
        }
        for (size_t n = 0; n < voice.size(); ++n)
            ASSERT_EQ (a[n], b[n]) << "sample " << n;
        EXPECT_EQ (fast.vibratoPhase, plain.vibratoPhase);
        EXPECT_EQ (fast.spliceCooldown, plain.spliceCooldown);
        EXPECT_EQ (fast.fadeLeft, plain.fadeLeft);
        EXPECT_EQ (fast.lastDegree, plain.lastDegree);
        EXPECT_GT (splices, 0);
    }
}
