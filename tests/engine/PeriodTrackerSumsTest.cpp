/*
 * Checks that every summing kernel the machine supports (plain, SSE2, AVX) gives exactly what
 * plain scalar loops give, for lagged cross products, sliding lag energies, strided sums, local
 * minima, and the normalised difference function inside a running tracker. The plain helpers fix
 * the order of every addition, and sameBits fails on any rounding difference, so a kernel that
 * regroups its sums breaks these tests. Every lag reads samples before the window start, so each
 * signal is entered at a margin into a longer buffer.
 */
#include "engine/PeriodTrackerSums.h"
#include "SameBits.h"
#include "TestSignals.h"
#include "engine/PeriodTracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// The tracker's inner loops may be vectorised, but must give exactly what these plain loops give.
namespace
{
/** One running single-precision sum per lag, in sample order. */
void plainCrossProducts (const float* x, int length, int lagCount, float* out)
{
    // For each lag tau, x[m - tau] reaches up to lagCount samples before x, so callers must supply
    // that many valid samples ahead of the pointer.
    for (int tau = 1; tau <= lagCount; ++tau)
    {
        // Single-precision accumulation in strict sample order; the kernels must reproduce the
        // rounding of exactly this sequence.
        float sum = 0.0f;
        for (int m = 0; m < length; ++m)
            sum += x[m] * x[m - tau];
        out[tau - 1] = sum;
    }
}

/** Four partial double sums by position (k mod 4), added as (p0 + p2) + (p1 + p3). */
void plainStridedSums (const float* x, int length, int stride, int lag, double& cross, double& lagEnergy)
{
    // Four accumulators chosen by k % 4 stand for four vector lanes (k = 5 adds into lane 1); the
    // final (p0 + p2) + (p1 + p3) grouping is part of what must match.
    double c[4] = {}, e[4] = {};
    // Takes ceil(length / stride) terms: with length 88 and stride 3 the last term is k = 29,
    // sample 87.
    for (int k = 0; k * stride < length; ++k)
    {
        // The lag counts full-rate samples, not strides; at lag 0 cross and lagEnergy both equal
        // the window's strided energy.
        const double now = x[k * stride], then = x[k * stride - lag];
        c[k % 4] += now * then;
        e[k % 4] += then * then;
    }
    cross = (c[0] + c[2]) + (c[1] + c[3]);
    lagEnergy = (e[0] + e[2]) + (e[1] + e[3]);
}

/** Sum of squares in double, four partial sums by sample (m mod 4) added as (p0 + p2) + (p1 + p3). */
double plainEnergy (const float* x, int length)
{
    double e[4] = {};
    for (int m = 0; m < length; ++m)
        e[m % 4] += (double) x[m] * (double) x[m];
    return (e[0] + e[2]) + (e[1] + e[3]);
}

/** The normalised difference function of the newest win decimated samples, written out plainly. */
std::vector<float> plainNormDiff (const PeriodTracker& t, int win)
{
    // The window ends at ringPos + ringSize, so the newest win samples and the lagMax samples
    // before them lie contiguously in the doubled ring.
    const float* x = t.ring.data() + t.ringPos + t.ringSize - win;
    std::vector<float> cross ((size_t) t.lagMax);
    plainCrossProducts (x, win, t.lagMax, cross.data());

    const double e0 = plainEnergy (x, win);

    // Indices 0 and lagMax + 1 stay at 1.0, so a minimum scan can look one lag to either side of
    // every tau in 1..lagMax.
    std::vector<float> nd ((size_t) t.lagMax + 2, 1.0f);
    // lagEnergy slides back one sample per lag: adding x[-tau] squared and dropping x[win - tau]
    // squared gives the energy of x[-tau .. win - tau - 1].
    double lagEnergy = e0, runningSum = 0.0;
    for (int tau = 1; tau <= t.lagMax; ++tau)
    {
        lagEnergy = lagEnergy + (double) x[-tau] * x[-tau] - (double) x[win - tau] * x[win - tau];
        // The squared difference between the window and its lagged copy; rounding can push it
        // slightly below zero, hence the clamp.
        const double d = std::max (0.0, e0 + lagEnergy - 2.0 * cross[(size_t) tau - 1]);
        runningSum += d;
        // Cumulative mean normalisation, d divided by the mean of d over lags 1..tau: if d were
        // equal at every lag, runningSum = tau * d and nd = 1. Below 1e-30 the value stays 1
        // rather than dividing by almost nothing.
        nd[(size_t) tau] = runningSum > 1e-30 ? (float) (d * tau / runningSum) : 1.0f;
    }
    return nd;
}

/** Signals of different character: noise, a sung phrase, a low sine, a bright tone, tiny values. */
std::vector<std::vector<float>> variedSignals (int n, double rate)
{
    // Fixed seeds make every signal reproducible; the 1e-3 noise exercises small products.
    auto tiny = TestSignals::noise (n, 1e-3f, 8);
    auto loud = TestSignals::noise (n, 1.0f, 9);
    // Windows that straddle the quiet and loud halves sum values four orders of magnitude apart,
    // where regrouped additions round differently.
    for (size_t i = 0; i < (size_t) n / 2; ++i)
        loud[i] *= 1e-4f; // a quiet half next to a loud one
    return {TestSignals::noise (n, 0.7f, 4),
            TestSignals::sungVoice (rate, n / rate, 5),
            TestSignals::sine (73.0, rate, n),
            TestSignals::harmonicTone (611.0, rate, n),
            tiny,
            loud};
}
} // namespace

// Every kernel this machine runs, forced in turn; lag counts around the block and group sizes of both
// vector widths.
TEST (PeriodTrackerSums, CrossProductsMatchThePlainLoopBitForBit)
{
    using PeriodTrackerSums::Kernel;
    // Multiples of eight mixed with odd sizes such as 85 and 247, so lengths both fit and miss
    // whole vector groups.
    const int lengths[] = {32, 64, 85, 88, 138, 186, 247, 256, 278};
    const int lagCounts[] = {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 63, 64, 65, 66, 116, 154, 159, 173};
    // The margin of 200 exceeds the largest lag count, 173, so x[-173] is still signal[27]; the
    // 500-sample signal covers margin plus the longest length, 278.
    const int margin = 200;
    int kernelsRun = 0;
    for (Kernel kernel : {Kernel::plain, Kernel::sse2, Kernel::avx})
    {
        if (!PeriodTrackerSums::supports (kernel))
            continue;
        ++kernelsRun;
        for (const auto& signal : variedSignals (margin + 300, 44100.0))
        {
            const float* x = signal.data() + margin;
            for (int length : lengths)
            {
                for (int lagCount : lagCounts)
                {
                    std::vector<float> fast ((size_t) lagCount), plain ((size_t) lagCount);
                    PeriodTrackerSums::laggedCrossProducts (x, length, lagCount, fast.data(), kernel);
                    plainCrossProducts (x, length, lagCount, plain.data());
                    for (int k = 0; k < lagCount; ++k)
                        ASSERT_TRUE (sameBits (fast[(size_t) k], plain[(size_t) k]))
                            << "kernel " << (int) kernel << ", length " << length << ", lag " << k + 1
                            << " of " << lagCount << ": " << fast[(size_t) k] << " vs " << plain[(size_t) k];
                }
            }
        }
    }
#if defined(__SSE2__)
    // On SSE2 builds at least two kernels must have run, so the test cannot pass by comparing the
    // plain kernel only with itself.
    EXPECT_GE (kernelsRun, 2);
#endif
}

// The lag energies come out of the lag loop's kernels too, whatever the window length (shorter and longer
// than the lag range).
TEST (PeriodTrackerSums, LaggedSumsMatchThePlainLoopsBitForBit)
{
    using PeriodTrackerSums::Kernel;
    const int margin = 200;
    for (Kernel kernel : {Kernel::plain, Kernel::sse2, Kernel::avx})
    {
        if (!PeriodTrackerSums::supports (kernel))
            continue;
        for (const auto& signal : variedSignals (margin + 300, 44100.0))
        {
            const float* x = signal.data() + margin;
            for (int length : {32, 88, 138, 159, 256, 278})
            {
                for (int lagCount : {3, 8, 17, 116, 159, 173})
                {
                    // The starting energy is handed to laggedSums, so its running energy must
                    // equal the reference value at every single lag; a different update order
                    // would drift and show.
                    const double e0 = plainEnergy (x, length);
                    std::vector<float> cross ((size_t) lagCount), plainCross ((size_t) lagCount);
                    std::vector<double> energies ((size_t) lagCount);
                    PeriodTrackerSums::laggedSums (x, length, lagCount, e0, cross.data(), energies.data(),
                                                   kernel);
                    plainCrossProducts (x, length, lagCount, plainCross.data());
                    double lagEnergy = e0;
                    for (int tau = 1; tau <= lagCount; ++tau)
                    {
                        lagEnergy = lagEnergy + (double) x[-tau] * x[-tau] -
                                    (double) x[length - tau] * x[length - tau];
                        ASSERT_TRUE (sameBits (energies[(size_t) tau - 1], lagEnergy) &&
                                     sameBits (cross[(size_t) tau - 1], plainCross[(size_t) tau - 1]))
                            << "kernel " << (int) kernel << ", length " << length << ", lag " << tau << " of "
                            << lagCount;
                    }
                }
            }
        }
    }
}

// The kernel the tracker picks is the widest the processor offers.
TEST (PeriodTrackerSums, FastestKernelIsSupported)
{
    using PeriodTrackerSums::Kernel;
    const Kernel fastest = PeriodTrackerSums::fastestKernel();
    EXPECT_TRUE (PeriodTrackerSums::supports (fastest));
    if (PeriodTrackerSums::supports (Kernel::avx))
        EXPECT_EQ (fastest, Kernel::avx);
#if defined(__x86_64__)
    // SSE2 belongs to the x86-64 base instruction set, so the plain kernel must never be the
    // fastest there.
    EXPECT_NE (fastest, Kernel::plain);
#endif
}

// Every kernel this machine runs, forced in turn, at the strides of all rates (1, 2, 3, 6).
TEST (PeriodTrackerSums, StridedSumsMatchThePlainLoopBitForBit)
{
    using PeriodTrackerSums::Kernel;
    // The margin exceeds maxLag, keeping x[k * stride - lag] inside the signal; 4000 samples cover
    // margin plus maxLength.
    const int margin = 1500, maxLength = 2223, maxLag = 1396;
    const auto signals = variedSignals (margin + 2500, 48000.0);
    for (Kernel kernel : {Kernel::plain, Kernel::sse2, Kernel::avx})
    {
        if (!PeriodTrackerSums::supports (kernel))
            continue;
        for (const auto& signal : signals)
        {
            const float* x = signal.data() + margin;
            for (int stride : {1, 2, 3, 6})
            {
                PeriodTrackerSums::StridedWindow window;
                // The window is sized once for maxLength and maxLag; the lengths and lags below
                // reach those maxima exactly.
                window.prepare (maxLength, maxLag, stride, kernel);
                for (int length : {88, 352, 552, 1021, 1024, 1112, 1113, 2223})
                {
                    // Each load replaces the window's contents, and every lag that follows is
                    // summed from that copy.
                    window.load (x, length);
                    for (int lag : {0, 1, 2, 3, 4, 7, 45, 441, 640, 1395, 1396})
                    {
                        double fastCross, fastEnergy, plainCross, plainLagEnergy;
                        window.lagSums (lag, fastCross, fastEnergy);
                        plainStridedSums (x, length, stride, lag, plainCross, plainLagEnergy);
                        ASSERT_TRUE (sameBits (fastCross, plainCross) &&
                                     sameBits (fastEnergy, plainLagEnergy))
                            << "kernel " << (int) kernel << ", stride " << stride << ", length " << length
                            << ", lag " << lag << ": " << fastCross << " / " << fastEnergy << " vs "
                            << plainCross << " / " << plainLagEnergy;

                        // lagSumsAround returns the sums at lag - 1, lag and lag + 1, so lag 0 and
                        // lag maxLag would step out of range; lag 1 covers lags 0 to 2.
                        if (lag < 1 || lag >= maxLag)
                            continue;
                        double crossAround[3], energyAround[3];
                        window.lagSumsAround (lag, crossAround, energyAround);
                        for (int i = 0; i < 3; ++i)
                        {
                            plainStridedSums (x, length, stride, lag - 1 + i, plainCross, plainLagEnergy);
                            ASSERT_TRUE (sameBits (crossAround[i], plainCross) &&
                                         sameBits (energyAround[i], plainLagEnergy))
                                << "kernel " << (int) kernel << ", three lags around " << lag << ", stride "
                                << stride << ", length " << length;
                        }
                    }
                }
            }
        }
    }
}

// Plateaus, ties and both ends of the range, at every start and end offset.
TEST (PeriodTrackerSums, LocalMinimaMatchThePlainScan)
{
    auto values = TestSignals::noise (200, 1.0f, 11);
    for (size_t i = 0; i < values.size(); ++i)
    {
        // i = 0 always takes this branch, so values[i - 1] is never read at the start; runs where
        // i % 13 is 0 to 2 copy the previous value into plateaus.
        if (i % 7 == 0)
            values[i] = 0.25f; // level runs and equal neighbours
        else if (i % 13 < 3)
            values[i] = values[i - 1];
    }
    // Every comparison with NaN is false, so lags 49, 50 and 51 can never be minima; the fast scan
    // must agree.
    values[50] = std::nanf ("");
    std::vector<int> fast (values.size()), plain (values.size());
    for (int first = 1; first < 12; ++first)
    {
        for (int end = first; end < (int) values.size() - 1; ++end)
        {
            // tau runs over [first, end) and reads one neighbour each side, so first starts at 1
            // and end stops two short of the size; end == first must return zero.
            const int count = PeriodTrackerSums::localMinima (values.data(), first, end, fast.data());
            int expected = 0;
            for (int tau = first; tau < end; ++tau)
                if (values[(size_t) tau - 1] > values[(size_t) tau] &&
                    values[(size_t) tau + 1] >= values[(size_t) tau])
                    plain[(size_t) expected++] = tau;
            ASSERT_EQ (count, expected) << first << " .. " << end;
            for (int i = 0; i < count; ++i)
                ASSERT_EQ (fast[(size_t) i], plain[(size_t) i]) << first << " .. " << end;
        }
    }
}

// The whole difference function inside a running tracker, against the plain version, at several rates,
// in both modes (so at the adaptive window lengths too).
TEST (PeriodTrackerSums, TrackerDifferenceFunctionMatchesThePlainVersion)
{
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0})
    {
        for (bool lowLatency : {false, true})
        {
            const int n = (int) (0.6 * rate);
            for (const auto& signal : variedSignals (n, rate))
            {
                PeriodTracker t;
                t.prepare (rate, 70.0, 1000.0);
                t.lowLatency = lowLatency;
                // prepare leaves refHoldLimit to the owner, so the test sets it.
                t.refHoldLimit = 666;
                // The shifter's hop, 3 ms and at least 16 samples: 132 at 44.1 kHz, 24 at 8 kHz.
                const int hop = std::max (16, (int) std::lround (0.003 * rate));
                std::vector<float> history (65536, 0.0f);
                long long written = 0;
                int compared = 0;
                for (float x : signal)
                {
                    // The history is indexed by written & 0xffff, the same mask analyse receives.
                    history[(size_t) (written & 0xffff)] = x;
                    ++written;
                    t.pushSample (x);
                    if (written % hop != 0)
                        continue;
                    t.analyse (history.data(), 0xffff, written);

                    // fullWindow is in full-rate samples; dividing by decimation gives the window
                    // of decimated samples, which in low-latency mode varies with the accepted
                    // period.
                    const int win = t.fullWindow / t.decimation;
                    const float* newest = t.ring.data() + t.ringPos + t.ringSize - win;
                    // A mean square below 4e-8 per decimated sample means normDiff was not
                    // recomputed, so comparing it would test stale values.
                    if (plainEnergy (newest, win) < 4e-8 * win)
                        continue; // gated: the difference function was not computed
                    const auto expected = plainNormDiff (t, win);
                    for (size_t k = 0; k < expected.size(); ++k)
                        ASSERT_TRUE (sameBits (t.normDiff[k], expected[k]))
                            << rate << " Hz, window " << win << ", lag " << k << ": " << t.normDiff[k]
                            << " vs " << expected[k];
                    ++compared;
                }
                // 0.6 s in 3 ms hops is about 200 analyses, so more than 40 ungated ones shows the
                // comparison really ran.
                EXPECT_GT (compared, 40) << rate << " Hz";
            }
        }
    }
}
