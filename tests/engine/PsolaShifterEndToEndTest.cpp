#include "OpenShifter.h"
#include "PitchMeasure.h"
#include "TestSignals.h"
#include "TonicC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The whole engine (tracker, target selection, shifter) on synthetic voices, with the output's
// pitch measured by an independent spectral method.

namespace
{
struct Settings
{
    double rate = 44100.0;
    bool lowLatency = false;
    float amount = 1.0f;
    float retuneMs = 1.0f; // speed 100
    float vibratoCents = 0.0f;
    std::vector<int> degrees{2, 6, 10, 13, 16, 20, 23}; // the default scale
    std::vector<int> bypassed;
};

std::vector<float> render (const Settings& settings, std::vector<float> x, int blockSize = 256)
{
    OpenShifter s;
    s.setLowLatency (settings.lowLatency);
    s.prepare (settings.rate, blockSize);
    s.perBlock.amount = settings.amount;
    s.perBlock.retuneMs = settings.retuneMs;
    s.perBlock.vibratoCents = settings.vibratoCents;
    bool on[24] = {}, bypass[24] = {};
    for (const int d : settings.degrees)
        on[d] = true;
    for (const int d : settings.bypassed)
        bypass[d] = true;
    for (size_t i = 0; i < x.size(); i += (size_t) blockSize)
    {
        s.setScale (on, bypass, kTonicC);
        s.process (x.data() + i, (int) std::min<size_t> ((size_t) blockSize, x.size() - i));
    }
    return x;
}

double stepHz (int degree)
{
    return kTonicC * std::exp2 (degree * 50.0 / 1200.0);
}
} // namespace

// A harmonic tone 30 cents off a step lands on the step (amount 1) or half-way (amount 0.5),
// measured over a steady second after the glide.
TEST (PsolaShifterEndToEnd, ToneOffAStepComesOutOnIt)
{
    struct Case
    {
        double rate;
        bool low;
        int degree;
        int octave;
        double offCents;
        float amount;
        double expectedOffCents;
    };
    const Case cases[] = {
        {44100.0, false, 6, 0, 30.0, 1.0f, 0.0},     {44100.0, false, 6, 0, -30.0, 1.0f, 0.0},
        {44100.0, false, 6, 0, 30.0, 0.5f, 15.0},    {44100.0, false, 6, 0, -30.0, 0.5f, -15.0},
        {44100.0, true, 6, 0, 30.0, 1.0f, 0.0},      {44100.0, false, 13, -1, 30.0, 1.0f, 0.0},
        {48000.0, false, 20, -1, -30.0, 1.0f, 0.0},  {96000.0, true, 2, 0, 30.0, 1.0f, 0.0},
        {48000.0, true, 16, -1, -30.0, 0.5f, -15.0},
    };
    for (const auto& c : cases)
    {
        Settings settings;
        settings.rate = c.rate;
        settings.lowLatency = c.low;
        settings.amount = c.amount;
        const double step = stepHz (c.degree) * std::exp2 (c.octave);
        const double inputHz = step * std::exp2 (c.offCents / 1200.0);
        const auto out =
            render (settings, TestSignals::harmonicTone (inputHz, c.rate, (int) (1.5 * c.rate), 12));

        const double measured = PitchMeasure::peakHz (out, (size_t) (0.5 * c.rate), (size_t) c.rate, c.rate,
                                                      0.8 * step, 1.25 * step);
        const double off = PitchMeasure::cents (measured, step);
        EXPECT_NEAR (off, c.expectedOffCents, 1.0)
            << c.rate << " Hz" << (c.low ? " low latency" : "") << ": " << inputHz << " Hz in (" << c.offCents
            << " cents off " << step << " Hz), amount " << c.amount << ", out " << measured << " Hz = " << off
            << " cents off";
    }
}

// A tone nearest to a bypassed step passes unchanged: ratio exactly 1, so the output is the
// input delayed by the latency.
TEST (PsolaShifterEndToEnd, BypassedStepPassesUnchanged)
{
    Settings settings;
    settings.bypassed = {6};
    const double inputHz = stepHz (6) * std::exp2 (30.0 / 1200.0);
    const auto in = TestSignals::harmonicTone (inputHz, 44100.0, 44100, 12);
    const auto out = render (settings, in);
    const double measured = PitchMeasure::peakHz (out, 22050, 22050, 44100.0, 0.8 * inputHz, 1.25 * inputHz);
    EXPECT_NEAR (PitchMeasure::cents (measured, inputHz), 0.0, 0.1) << "out " << measured << " Hz";
    double worst = 0.0;
    for (size_t n = 831; n < in.size(); ++n)
        worst = std::max (worst, (double) std::abs (out[n] - in[n - 822]));
    EXPECT_LT (worst, 2e-7);
}

// Vibrato at full depth (50 cents) and 5.5 Hz: the output's pitch follows a 5.5 Hz sine of
// +-50 cents around the input's.
TEST (PsolaShifterEndToEnd, VibratoModulatesTheOutput)
{
    for (const double rate : {44100.0, 48000.0})
    {
        Settings settings;
        settings.rate = rate;
        settings.vibratoCents = 50.0f;
        settings.degrees.clear(); // no correction: only the vibrato moves the pitch
        const double f0 = 220.0;
        const auto out = render (settings, TestSignals::harmonicTone (f0, rate, (int) (2.5 * rate), 12));

        // Pitch every 128 samples over 23 ms windows, from 0.2 s on.
        const std::vector<float> tail (out.begin() + (long) (0.2 * rate), out.end());
        const auto points = PitchMeasure::track (tail, rate, 1024, 128, 0.8 * f0, 1.25 * f0);

        // Least-squares sine fit at the best rate between 4.5 and 6.5 Hz.
        double bestHz = 0.0, bestAmp = 0.0, bestMean = 0.0, bestResidual = 1e9;
        for (double hz = 4.5; hz <= 6.5; hz += 0.005)
        {
            double ss = 0, sc = 0, cc = 0, s1 = 0, c1 = 0, ys = 0, yc = 0, y1 = 0;
            const double n = (double) points.size();
            for (const auto& p : points)
            {
                const double s = std::sin (2 * M_PI * hz * p.seconds),
                             c = std::cos (2 * M_PI * hz * p.seconds);
                const double y = PitchMeasure::cents (p.hz, f0);
                ss += s * s, sc += s * c, cc += c * c, s1 += s, c1 += c;
                ys += y * s, yc += y * c, y1 += y;
            }
            // Solve the 3x3 normal equations for y = a sin + b cos + m (Cramer's rule).
            const double m[3][3] = {{ss, sc, s1}, {sc, cc, c1}, {s1, c1, n}};
            const double r[3] = {ys, yc, y1};
            const auto det = [] (const double (&q)[3][3])
            {
                return q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
                       q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
                       q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
            };
            double x[3];
            for (int k = 0; k < 3; ++k)
            {
                double q[3][3];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        q[i][j] = j == k ? r[i] : m[i][j];
                x[k] = det (q) / det (m);
            }
            double residual = 0.0;
            for (const auto& p : points)
            {
                const double e =
                    PitchMeasure::cents (p.hz, f0) - (x[0] * std::sin (2 * M_PI * hz * p.seconds) +
                                                      x[1] * std::cos (2 * M_PI * hz * p.seconds) + x[2]);
                residual += e * e;
            }
            residual = std::sqrt (residual / n);
            if (residual < bestResidual)
            {
                bestResidual = residual;
                bestHz = hz;
                bestAmp = std::hypot (x[0], x[1]);
                bestMean = x[2];
            }
        }
        SCOPED_TRACE (testing::Message() << rate << " Hz: fitted " << bestAmp << " cents at " << bestHz
                                         << " Hz around " << bestMean << ", residual " << bestResidual);
        EXPECT_NEAR (bestHz, 5.5, 0.02);
        // A 23 ms window averages the pitch and flattens the extremes by about 1 %.
        EXPECT_NEAR (bestAmp, 50.0 * 0.99, 1.0);
        EXPECT_NEAR (bestMean, 0.0, 0.5);
        EXPECT_LT (bestResidual, 1.5);
    }
}

// Minutes of large corrections up and down: only the tonic is allowed while the voice sweeps two
// octaves, so the ratio keeps swinging across -600..+600 cents. The read head stays within its
// limits, no read ever reaches unwritten history, splices move by whole periods, and the
// crossfades leave no clicks.
TEST (PsolaShifterEndToEnd, LongRunsOfLargeShiftsStayBounded)
{
    for (const bool low : {false, true})
    {
        SCOPED_TRACE (low ? "low latency" : "normal");
        const double rate = 44100.0, seconds = 60.0;
        // 130 to 520 Hz and back, exponentially, every 20 s.
        const auto hzAt = [] (double t)
        {
            const double phase = std::fmod (t, 20.0) / 10.0; // 0..2
            return 130.0 * std::exp2 (2.0 * (phase < 1.0 ? phase : 2.0 - phase));
        };
        const auto in = TestSignals::glidingTone (hzAt, rate, (int) (seconds * rate), 12);

        OpenShifter s;
        s.setLowLatency (low);
        s.prepare (rate, 1);
        s.perBlock.retuneMs = 5.0f;
        bool on[24] = {}, bypass[24] = {};
        on[0] = true;
        s.setScale (on, bypass, kTonicC);

        std::vector<float> out = in;
        const double lastSafe = s.latency - 9.0; // drift at which readInterp would start to clamp
        int splices = 0, outOfLimits = 0, clamped = 0, offPeriod = 0;
        double minRatio = 1.0, maxRatio = 1.0, maxDiffSplice = 0.0, maxDiffElsewhere = 0.0,
               maxInputDiff = 0.0;
        double worstJump = 0.0;
        for (size_t n = 0; n < out.size(); ++n)
        {
            const bool fadingBefore = s.fadeLeft > 0, startedBefore = s.started;
            s.process (&out[n], 1);
            if (!startedBefore)
                continue; // the first output sample follows the start-up silence
            const double ideal = (double) (s.written - s.latency);
            const double drift = s.readPos - ideal;
            minRatio = std::min (minRatio, s.ratio);
            maxRatio = std::max (maxRatio, s.ratio);

            // The heads never run into the newest 9 samples, where reads would clamp.
            if (drift > lastSafe || (s.fadeLeft > 0 && s.fadePos - ideal > lastSafe))
                ++clamped;
            // Without a crossfade running, maybeSplice has just checked the head: it is inside the limits.
            const auto limits = s.spliceLimits();
            if (s.fadeLeft == 0 && (drift > limits.upperHard || drift < limits.lowerHard))
                ++outOfLimits;

            if (!fadingBefore && s.fadeLeft > 0)
            {
                ++splices;
                // The jump moves by whole periods of the input at the read head.
                const double jump = std::abs (s.readPos - s.fadePos);
                const double truePeriod = rate / hzAt (s.fadePos / rate);
                const double periods = std::round (jump / truePeriod);
                worstJump = std::max (worstJump, std::abs (jump - periods * truePeriod));
                if (periods < 1.0 || std::abs (jump - periods * truePeriod) > 1.0)
                    ++offPeriod;
            }
            {
                const double d = std::abs ((double) out[n] - out[n - 1]);
                double& maxDiff = fadingBefore || s.fadeLeft > 0 ? maxDiffSplice : maxDiffElsewhere;
                maxDiff = std::max (maxDiff, d);
                maxInputDiff = std::max (maxInputDiff, (double) std::abs (in[n] - in[n - 1]));
            }
            ASSERT_TRUE (std::isfinite (out[n]) && std::abs (out[n]) < 1.0f) << "sample " << n;
        }
        SCOPED_TRACE (testing::Message()
                      << splices << " splices, ratio " << minRatio << " .. " << maxRatio
                      << ", worst jump off a whole period " << worstJump << ", max step at splices "
                      << maxDiffSplice << ", elsewhere " << maxDiffElsewhere << ", input " << maxInputDiff);
        EXPECT_LT (minRatio, std::exp2 (-400.0 / 1200.0));
        EXPECT_GT (maxRatio, std::exp2 (400.0 / 1200.0));
        EXPECT_GT (splices, 500);
        EXPECT_EQ (clamped, 0);
        EXPECT_EQ (outOfLimits, 0);
        EXPECT_EQ (offPeriod, 0);
        // A splice may not make the waveform jump: its steps stay within those of the shifted
        // signal elsewhere, which are the input's scaled by at most the largest ratio.
        EXPECT_LE (maxDiffSplice, 1.05 * maxDiffElsewhere);
        EXPECT_LE (maxDiffElsewhere, 1.6 * maxInputDiff);
    }
}
