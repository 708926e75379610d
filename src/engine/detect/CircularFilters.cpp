/*
 * Implements the header's circular filters. Dense convolution handles bins in vector blocks (the
 * wider type first when AVX is available, then DoublePair) and leaves the remainder to scalar
 * code. Every path keeps the four-lane, tap-ordered sums, so the same bin gets the same float
 * whichever path computed it. The sparse version visits only nonzero inputs, and windowMax uses
 * per-block prefix and suffix maxima on each unrolled residue class.
 */
#include "engine/detect/CircularFilters.h"

#include "engine/detect/DoublePair.h"

#include <algorithm>

namespace CircularFilters
{
namespace
{
constexpr int lanes = 4;

// This fixed pairing is the final step every path shares.
float combine (const double (&acc)[lanes])
{
    return (float) ((acc[0] + acc[1]) + (acc[2] + acc[3]));
}

/** Bins from b on, two vectors of neighbouring bins at a time; leaves b at the first bin not done. */
template <typename Vector>
[[gnu::always_inline]] inline void convolveBlocks (const double* padded, int padding, const double* kernel,
                                                   int taps, float* dest, int& b, int last)
{
    // Each block covers two vectors of bins, e.g. width 2 gives four bins per block.
    constexpr int width = (int) (sizeof (Vector) / sizeof (double));
    constexpr int vectors = 2;
    constexpr int binsAtOnce = vectors * width;
    const int radius = taps / 2;
    const int laneTaps = taps - taps % lanes;
    for (; b + binsAtOnce <= last; b += binsAtOnce)
    {
        // Tap i of bin b reads x[i], so the middle tap sits on padded[padding + b].
        const double* x = padded + padding + b - radius;
        // Element k of acc[lane][v] holds that lane's sum for bin b + width * v + k, added in the
        // same order as the scalar lane.
        Vector acc[lanes][vectors] = {};
        for (int i = 0; i < laneTaps; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                for (int v = 0; v < vectors; ++v)
                {
                    Vector in;
                    loadDoubles (in, x + i + lane + width * v);
                    acc[lane][v] += in * kernel[i + lane];
                }
        // Taps past the last multiple of four go to lane 0, e.g. with 7 taps, taps 4..6 do.
        for (int i = laneTaps; i < taps; ++i)
            for (int v = 0; v < vectors; ++v)
            {
                Vector in;
                loadDoubles (in, x + i + width * v);
                acc[0][v] += in * kernel[i];
            }
        for (int j = 0; j < binsAtOnce; ++j)
        {
            const double sums[lanes] = {acc[0][j / width][j % width], acc[1][j / width][j % width],
                                        acc[2][j / width][j % width], acc[3][j / width][j % width]};
            dest[b + j] = combine (sums);
        }
    }
}

// Finishes bins one at a time from wherever the vector blocks stopped.
void convolveRest (const double* padded, int padding, const double* kernel, int taps, float* dest, int b,
                   int last)
{
    const int radius = taps / 2;
    const int laneTaps = taps - taps % lanes;
    for (; b < last; ++b)
    {
        const double* x = padded + padding + b - radius;
        double acc[lanes] = {};
        for (int i = 0; i < laneTaps; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                acc[lane] += x[i + lane] * kernel[i + lane];
        for (int i = laneTaps; i < taps; ++i)
            acc[0] += x[i] * kernel[i];
        dest[b] = combine (acc);
    }
}

#if MIRVANE_DETECT_AVX
MIRVANE_TARGET_AVX void convolveWide (const double* padded, int padding, const double* kernel, int taps,
                                      float* dest, int first, int last)
{
    int b = first;
    // Each stage advances b, so the next covers only the bins the previous one left.
    convolveBlocks<DoubleQuad> (padded, padding, kernel, taps, dest, b, last);
    convolveBlocks<DoublePair> (padded, padding, kernel, taps, dest, b, last);
    convolveRest (padded, padding, kernel, taps, dest, b, last);
}
#endif
} // namespace

void convolve (const double* padded, int padding, const double* kernel, int taps, float* dest, int first,
               int last)
{
#if MIRVANE_DETECT_AVX
    // The AVX path runs only when detectorHasAvx() reports support at run time.
    if (detectorHasAvx())
    {
        convolveWide (padded, padding, kernel, taps, dest, first, last);
        return;
    }
#endif
    int b = first;
    convolveBlocks<DoublePair> (padded, padding, kernel, taps, dest, b, last);
    convolveRest (padded, padding, kernel, taps, dest, b, last);
}

void convolveSparse (const double* padded, int padding, const int* nonzero, int numNonzero,
                     const double* kernel, int taps, float* dest, int first, int last)
{
    const int radius = taps / 2;
    const int laneTaps = taps - taps % lanes;
    // low rises by one per bin, so next only ever moves forward from the first position bin first
    // can reach.
    const int* next = std::lower_bound (nonzero, nonzero + numNonzero, padding + first - radius);
    const int* const end = nonzero + numNonzero;
    for (int b = first; b < last; ++b)
    {
        const int low = padding + b - radius; // the position tap 0 reads
        while (next != end && *next < low)
            ++next;
        double acc[lanes] = {};
        // The bin's taps are positions in [low, low + taps), visited in ascending order so each
        // lane adds in tap order as the dense code does.
        for (const int* p = next; p != end && *p < low + taps; ++p)
        {
            const int i = *p - low;
            acc[i < laneTaps ? i % lanes : 0] += padded[*p] * kernel[i]; // in tap order within each lane
        }
        dest[b] = combine (acc);
    }
}

void windowMax (const float* values, int n, int reach, int stride, float* out, float* scratch)
{
    // Each residue class mod stride is a circle of its own. Unrolled with reach values from either side,
    // cut into blocks of one window: a window spans the end of one block (its suffix maximum) and the
    // start of the next (its prefix maximum).
    const int length = n / stride;
    const int width = 2 * reach + 1;
    const int extended = length + 2 * reach;
    float* unrolled = scratch;
    float* prefix = scratch + extended;
    float* suffix = scratch + 2 * extended;
    for (int residue = 0; residue < stride; ++residue)
    {
        // Unrolling starts reach entries before index 0 and wraps, e.g. length 10 and reach 3 give
        // 7, 8, 9, 0, 1 and so on.
        int source = length - reach % length; // the class index unrolled[0] holds
        for (int j = 0; j < extended; ++j)
        {
            source = source == length ? 0 : source;
            unrolled[j] = values[residue + stride * source++];
        }
        // Blocks one window wide, the last possibly shorter.
        for (int start = 0; start < extended; start += width)
        {
            const int end = std::min (start + width, extended);
            prefix[start] = unrolled[start];
            for (int j = start + 1; j < end; ++j)
                prefix[j] = std::max (prefix[j - 1], unrolled[j]);
            suffix[end - 1] = unrolled[end - 1];
            for (int j = end - 2; j >= start; --j)
                suffix[j] = std::max (suffix[j + 1], unrolled[j]);
        }
        // The window for j spans unrolled[j] to unrolled[j + width - 1], at most two blocks, so
        // the suffix at its start and the prefix at its end cover it.
        for (int j = 0; j < length; ++j)
            out[residue + stride * j] = std::max (suffix[j], prefix[j + width - 1]);
    }
}
} // namespace CircularFilters
