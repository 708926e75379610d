#include "engine/PsolaShifter.h"

#include "engine/platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define MIRVANE_SSE2 1
#endif
#if MIRVANE_SSE2 && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define MIRVANE_AVX 1
#endif

namespace
{
constexpr std::int64_t kMask = 0xFFFF;
constexpr int kHistorySize = 65536;
constexpr double kPi = 3.14159265358979323846;

// Modified Bessel function of the first kind, order zero: its power series, terms k = 0..39.
double besselI0 (double y)
{
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const double q = y / (2.0 * k);
        term *= q * q;
        sum += term;
    }
    return sum;
}
} // namespace

PsolaShifter::SincTable::SincTable()
    : taps ((size_t) (numRows * numTaps))
{
    for (int r = 0; r < numRows; ++r)
    {
        const double f = r / 256.0;
        double w[numTaps];
        double sum = 0.0;
        for (int j = 0; j < numTaps; ++j)
        {
            const double x = (j - 7) - f;
            const double s = std::abs (x) < 1e-9 ? 1.0 : std::sin (kPi * x) / (kPi * x);
            const double u = x * 0.125;
            // Kaiser window, beta 6, over 16 samples; 67.23... is I0(6).
            const double win =
                std::abs (u) >= 1.0 ? 0.0 : besselI0 (6.0 * std::sqrt (1.0 - u * u)) / 67.23440697647796;
            w[j] = s * win;
            sum += w[j];
        }
        for (int j = 0; j < numTaps; ++j)
            taps[(size_t) (numTaps * r + j)] = (float) (w[j] / sum);
    }
}

const PsolaShifter::SincTable& PsolaShifter::sincTable()
{
    static const SincTable table;
    return table;
}

void PsolaShifter::setSettings (const Settings& next) noexcept
{
    const auto take = [] (float& field, float value)
    {
        if (std::isfinite (value))
            field = value;
    };
    take (perBlock.amount, next.amount);
    take (perBlock.retuneMs, next.retuneMs);
    take (perBlock.mix, next.mix);
    take (perBlock.vibratoCents, next.vibratoCents);
    take (perBlock.vibratoHz, next.vibratoHz);
    take (perBlock.natural, next.natural);
}

void PsolaShifter::setLowLatency (bool on) noexcept
{
    // The latency, the tracker's window and the flag change together; prepare() keeps the flag.
    lowLatency = on;
    tracker.lowLatency = on;
    latency = on ? latencyLow : latencyNormal;
}

void PsolaShifter::prepare (double newSampleRate, int /*maxBlockSize*/)
{
    sampleRate = newSampleRate;
    tracker.prepare (sampleRate, 70.0, 1000.0);

    minPeriod = sampleRate / 1100.0;
    maxPeriod = sampleRate / 65.0;

    latencyNormal = (std::int32_t) (sampleRate / 85.0 * 1.4) + 96;
    latencyLow = (std::int32_t) (sampleRate / 130.0) + 64;
    latency = lowLatency ? latencyLow : latencyNormal;

    searchStep = std::max (1, (int) std::lround (sampleRate / 44100.0));

    hop = std::max (16, (int) std::lround (0.003 * sampleRate));
    tracker.refHoldLimit = std::max (1, (int) (2.0 * sampleRate / hop));
    tracker.lowLatency = lowLatency;
    centre.prepare (sampleRate / hop);

    spliceRetry = hop;
    spliceCooldown = 0;
    releaseSamples = (std::int32_t) (sampleRate * 0.025);
    forgetSamples = (std::int32_t) (sampleRate * 0.12);

    history.assign ((size_t) kHistorySize, 0.0f);
    sinc = sincTable().taps.data();

    written = 0;
    readPos = 0.0;
    hopCountdown = hop;
    started = false;
    fadePos = 0.0;
    fadeLeft = 0;
    fadeLength = 1;
    fadeCorrelation = 1.0;
    ratio = 1.0;
    targetRatio = 1.0;
    period = sampleRate / 200.0;
    detectedHz = 0.0;
    confidence = 0.0;
    voiced = false;
    unvoicedSamples = 268435456;
    vibratoPhase = 0.0;
    lastDegree = -1;
    heldNote.forget();
    followingNote = false;
    lastTargetHz = 0.0;
}

namespace
{
// The interpolated history value at a position already clamped to [8, written - 9]. Both dot
// products run in tap order from 0, in single precision, so a contiguous run and a wrapped one
// give the same result.
float readAt (const float* hist, const float* sinc, double p)
{
    const auto i = (std::int64_t) p;
    const double g = (p - (double) i) * 256.0;
    const int row = (int) g;
    const double t = g - row;

    const float* ta = sinc + PsolaShifter::SincTable::numTaps * row;
    const float* tb = ta + PsolaShifter::SincTable::numTaps;
    const std::int64_t first = i - 7;

    float a = 0.0f, b = 0.0f;
    if ((first & kMask) <= kHistorySize - 16)
    {
        const float* h = hist + (first & kMask);
        for (int j = 0; j < 16; ++j)
        {
            a += h[j] * ta[j];
            b += h[j] * tb[j];
        }
    }
    else
    {
        for (int j = 0; j < 16; ++j)
        {
            const float h = hist[(first + j) & kMask];
            a += h * ta[j];
            b += h * tb[j];
        }
    }
    return (b - a) * (float) t + a;
}

// Where one read's 16 history samples and its table row start, and its blend fraction between rows.
// A read that wraps around the end of the history gets a contiguous copy in wrapped.
inline void locateRead (const float* hist, const float* sinc, double pos, float (&wrapped)[16],
                        const float*& samples, const float*& taps, float& frac)
{
    const auto i = (std::int64_t) pos;
    const double g = (pos - (double) i) * 256.0;
    const int row = (int) g;
    frac = (float) (g - row);
    taps = sinc + 16 * row;
    const std::int64_t first = i - 7;
    if ((first & kMask) <= kHistorySize - 16)
        samples = hist + (first & kMask);
    else
    {
        for (int j = 0; j < 16; ++j)
            wrapped[j] = hist[(first + j) & kMask];
        samples = wrapped;
    }
}

// Reads 4 x Groups positions at once, one per SIMD lane. Each lane performs exactly readAt's
// operations in the same order (products rounded to float, then summed tap by tap), so the results
// are identical; the independent sums only hide each other's add latency.
template <int Groups>
void readMany (const float* hist, const float* sinc, const double* pos, float* out)
{
    constexpr int n = 4 * Groups;
#if MIRVANE_SSE2
    alignas (16) float wrapped[n][16];
    alignas (16) float frac[n];
    const float* h[n];
    const float* ta[n];
    for (int k = 0; k < n; ++k)
        locateRead (hist, sinc, pos[k], wrapped[k], h[k], ta[k], frac[k]);

    __m128 a[Groups], b[Groups];
    for (int g = 0; g < Groups; ++g)
        a[g] = b[g] = _mm_setzero_ps();
    for (int q = 0; q < 16; q += 4)
    {
        for (int g = 0; g < Groups; ++g)
        {
            const int k = 4 * g;
            const __m128 h0 = _mm_loadu_ps (h[k] + q), h1 = _mm_loadu_ps (h[k + 1] + q);
            const __m128 h2 = _mm_loadu_ps (h[k + 2] + q), h3 = _mm_loadu_ps (h[k + 3] + q);
            // Products per read (lanes = taps), then transposed so that lanes = reads.
            __m128 a0 = _mm_mul_ps (h0, _mm_loadu_ps (ta[k] + q));
            __m128 a1 = _mm_mul_ps (h1, _mm_loadu_ps (ta[k + 1] + q));
            __m128 a2 = _mm_mul_ps (h2, _mm_loadu_ps (ta[k + 2] + q));
            __m128 a3 = _mm_mul_ps (h3, _mm_loadu_ps (ta[k + 3] + q));
            __m128 b0 = _mm_mul_ps (h0, _mm_loadu_ps (ta[k] + 16 + q));
            __m128 b1 = _mm_mul_ps (h1, _mm_loadu_ps (ta[k + 1] + 16 + q));
            __m128 b2 = _mm_mul_ps (h2, _mm_loadu_ps (ta[k + 2] + 16 + q));
            __m128 b3 = _mm_mul_ps (h3, _mm_loadu_ps (ta[k + 3] + 16 + q));
            _MM_TRANSPOSE4_PS (a0, a1, a2, a3);
            _MM_TRANSPOSE4_PS (b0, b1, b2, b3);
            a[g] = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (a[g], a0), a1), a2), a3);
            b[g] = _mm_add_ps (_mm_add_ps (_mm_add_ps (_mm_add_ps (b[g], b0), b1), b2), b3);
        }
    }
    for (int g = 0; g < Groups; ++g)
        _mm_storeu_ps (out + 4 * g,
                       _mm_add_ps (_mm_mul_ps (_mm_sub_ps (b[g], a[g]), _mm_load_ps (frac + 4 * g)), a[g]));
#else
    for (int k = 0; k < n; ++k)
        out[k] = readAt (hist, sinc, pos[k]);
#endif
}
#if MIRVANE_AVX
// Reads j and j + 4 share a register, one in each half.
__attribute__ ((target ("avx"), always_inline)) inline __m256 pair (const float* low, const float* high)
{
    return _mm256_insertf128_ps (_mm256_castps128_ps256 (_mm_loadu_ps (low)), _mm_loadu_ps (high), 1);
}

// readMany for eight positions in the two halves of AVX registers: the same operations per lane, in the same
// order, with half the shuffles.
__attribute__ ((target ("avx"))) void readEight (const float* hist, const float* sinc, const double* pos,
                                                 float* out)
{
    alignas (16) float wrapped[8][16];
    alignas (32) float frac[8];
    const float* h[8];
    const float* ta[8];
    for (int k = 0; k < 8; ++k)
        locateRead (hist, sinc, pos[k], wrapped[k], h[k], ta[k], frac[k]);

    __m256 a = _mm256_setzero_ps(), b = _mm256_setzero_ps();
    for (int q = 0; q < 16; q += 4)
    {
        __m256 pa[4], pb[4];
        for (int j = 0; j < 4; ++j)
        {
            const __m256 hv = pair (h[j] + q, h[j + 4] + q);
            pa[j] = _mm256_mul_ps (hv, pair (ta[j] + q, ta[j + 4] + q));
            pb[j] = _mm256_mul_ps (hv, pair (ta[j] + 16 + q, ta[j + 4] + 16 + q));
        }
        // Transposed within each half, so that lanes = reads and pa[i] holds tap q + i.
        for (__m256* p : {pa, pb})
        {
            const __m256 t0 = _mm256_unpacklo_ps (p[0], p[1]), t1 = _mm256_unpackhi_ps (p[0], p[1]);
            const __m256 t2 = _mm256_unpacklo_ps (p[2], p[3]), t3 = _mm256_unpackhi_ps (p[2], p[3]);
            p[0] = _mm256_shuffle_ps (t0, t2, 0x44);
            p[1] = _mm256_shuffle_ps (t0, t2, 0xEE);
            p[2] = _mm256_shuffle_ps (t1, t3, 0x44);
            p[3] = _mm256_shuffle_ps (t1, t3, 0xEE);
        }
        a = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (_mm256_add_ps (a, pa[0]), pa[1]), pa[2]), pa[3]);
        b = _mm256_add_ps (_mm256_add_ps (_mm256_add_ps (_mm256_add_ps (b, pb[0]), pb[1]), pb[2]), pb[3]);
    }
    _mm256_storeu_ps (out, _mm256_add_ps (_mm256_mul_ps (_mm256_sub_ps (b, a), _mm256_load_ps (frac)), a));
}
#endif
} // namespace

float PsolaShifter::readInterp (double position) const
{
    const double p = std::max (8.0, std::min (position, (double) (written - 9)));
    return readAt (history.data(), sinc, p);
}

void PsolaShifter::process (float* samples, int count)
{
    if (count <= 0)
        return;

    // Quiet tails must not stall the dot products when the owner has not flushed subnormals already.
    CpuFeatures::ScopedFlushDenormals noDenormals;

    const float retuneMs = perBlock.retuneMs, mix = perBlock.mix;
    const float vibratoCents = perBlock.vibratoCents;
    const double voicedA = std::exp (-1.0 / std::max (1.0, retuneMs * 0.001 * sampleRate));
    const double coeffVoiced = std::clamp (1.0 - voicedA, 2e-5, 1.0);
    const double releaseSeconds = retuneMs < 10.0f ? 0.01 : std::min (60.0, (double) retuneMs) * 0.001;
    const double unvoicedA = std::exp (-1.0 / std::max (1.0, sampleRate * releaseSeconds));
    const double coeffUnvoiced = std::clamp (1.0 - unvoicedA, 2e-5, 1.0);

    const double vibratoInc = 2.0 * kPi * perBlock.vibratoHz / sampleRate;
#if MIRVANE_AVX
    const bool avx = CpuFeatures::hasAvx();
#endif
    float* const hist = history.data();

    // Output samples wait here for their reads, which are then done four at a time. Deferring a
    // read by a few samples is safe: it only touches samples at least 9 behind the newest at the
    // time it was asked for, and those stay in the history for another 65000 samples.
    constexpr int kMaxPending = 32;
    struct Pending
    {
        int index;    ///< output sample
        int mainRead; ///< read of the main head
        int fadeRead; ///< read of the old head, -1 when no crossfade runs
        double blend; ///< old head's share during a crossfade
        double gain;  ///< power correction during a crossfade
        float dry;    ///< input delayed by latency
    };
    Pending pending[kMaxPending];
    double readPositions[2 * kMaxPending];
    float readValues[2 * kMaxPending];
    int numPending = 0, numReads = 0;

    const auto flush = [&]
    {
        int r = 0;
#if MIRVANE_AVX
        if (avx)
            for (; r + 8 <= numReads; r += 8)
                readEight (hist, sinc, readPositions + r, readValues + r);
#endif
        // Three groups of four hide the add latency best without running out of registers.
        for (; r + 12 <= numReads; r += 12)
            readMany<3> (hist, sinc, readPositions + r, readValues + r);
        for (; r + 8 <= numReads; r += 8)
            readMany<2> (hist, sinc, readPositions + r, readValues + r);
        for (; r + 4 <= numReads; r += 4)
            readMany<1> (hist, sinc, readPositions + r, readValues + r);
        for (; r < numReads; ++r)
            readValues[r] = readAt (hist, sinc, readPositions[r]);
        for (int k = 0; k < numPending; ++k)
        {
            const auto& e = pending[k];
            const float wet =
                e.fadeRead < 0
                    ? readValues[e.mainRead]
                    : (float) ((readValues[e.fadeRead] * e.blend + readValues[e.mainRead] * (1.0 - e.blend)) *
                               e.gain);
            samples[e.index] = wet * mix + (1.0f - mix) * e.dry;
        }
        numPending = numReads = 0;
    };

    // Inside the free band maybeSplice only clears the deferral, so that case is handled here.
    auto limits = spliceLimits();

    for (int n = 0; n < count; ++n)
    {
        float x = samples[n];
        if (!(std::abs (x) < 1000000.0f)) // NaN fails this too
            x = 0.0f;

        hist[written & kMask] = x;
        ++written;
        const std::int64_t newest = written - 1;

        tracker.pushSample (x);

        if (hopCountdown-- <= 1)
        {
            hopCountdown = hop;
            tracker.analyse (hist, kMask, written);
            updateTarget();
            if (observer != nullptr)
                observer->analysed (*this, newest);
            limits = spliceLimits(); // the period may have changed
        }

        // base is the ideal read position for this output sample; until it is far enough in,
        // the output is exact silence.
        const std::int64_t base = newest - latency;
        if (base <= 8)
        {
            samples[n] = 0.0f;
            continue;
        }

        double previous = ratio;
        if (!started)
        {
            readPos = (double) base;
            started = true;
            fadeLeft = 0;
            previous = 1.0;
        }
        ratio = previous + (targetRatio - previous) * (voiced ? coeffVoiced : coeffUnvoiced);

        double r = ratio;
        if (vibratoCents > 0.01f)
        {
            r *= std::exp2 (std::sin (vibratoPhase) * vibratoCents / 1200.0);
            vibratoPhase += vibratoInc;
            if (vibratoPhase > 2.0 * kPi)
                vibratoPhase -= 2.0 * kPi;
        }
        const double step = std::clamp (r, 0.6, 1.6);

        // Reads are clamped now, against the history as it stands for this sample.
        const double lastReadable = (double) (written - 9);
        auto& e = pending[numPending++];
        e.index = n;
        e.dry = hist[base & kMask];
        e.mainRead = numReads;
        readPositions[numReads++] = std::max (8.0, std::min (readPos, lastReadable));
        e.fadeRead = -1;
        if (fadeLeft > 0)
        {
            // Smoothstep from the old head (fadePos) to the new one, with a gain that keeps the
            // power constant for two signals of the measured correlation.
            const double k = (double) fadeLeft / fadeLength;
            e.blend = k * k * (3.0 - 2.0 * k);
            e.gain = 1.0 / std::sqrt (1.0 - 2.0 * e.blend * (1.0 - e.blend) * (1.0 - fadeCorrelation));
            e.fadeRead = numReads;
            readPositions[numReads++] = std::max (8.0, std::min (fadePos, lastReadable));
            fadePos += step;
            fadeLeft -= 1;
        }
        if (numPending == kMaxPending)
            flush();

        readPos += step;

        if (fadeLeft <= 0)
        {
            const double ideal = (double) (base + 1);
            const double drift = readPos - ideal;
            if (drift >= limits.lower && drift <= limits.upper)
                spliceCooldown = 0;
            else
                maybeSplice (ideal);
        }
    }
    flush();
}
