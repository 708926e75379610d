#include "CircularFilters.h"

#include "DoublePair.h"

#include <algorithm>

namespace CircularFilters
{
namespace
{
constexpr int lanes = 4;

constexpr int pairsAtOnce = 2; // neighbouring bins side by side
constexpr int binsAtOnce = 2 * pairsAtOnce;

float combine (const double (&acc)[lanes])
{
    return (float) ((acc[0] + acc[1]) + (acc[2] + acc[3]));
}
} // namespace

void convolve (const double* padded, int padding, const double* kernel, int taps, float* dest, int first,
               int last)
{
    const int radius = taps / 2;
    const int laneTaps = taps - taps % lanes;
    int b = first;
    for (; b + binsAtOnce <= last; b += binsAtOnce)
    {
        const double* x = padded + padding + b - radius;
        DoublePair acc[lanes][pairsAtOnce] = {};
        for (int i = 0; i < laneTaps; i += lanes)
            for (int lane = 0; lane < lanes; ++lane)
                for (int p = 0; p < pairsAtOnce; ++p)
                    acc[lane][p] += loadPair (x + i + lane + 2 * p) * kernel[i + lane];
        for (int i = laneTaps; i < taps; ++i)
            for (int p = 0; p < pairsAtOnce; ++p)
                acc[0][p] += loadPair (x + i + 2 * p) * kernel[i];
        for (int j = 0; j < binsAtOnce; ++j)
        {
            const double sums[lanes] = {acc[0][j / 2][j % 2], acc[1][j / 2][j % 2], acc[2][j / 2][j % 2],
                                        acc[3][j / 2][j % 2]};
            dest[b + j] = combine (sums);
        }
    }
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

void convolveSparse (const double* padded, int padding, const int* nonzero, int numNonzero,
                     const double* kernel, int taps, float* dest, int first, int last)
{
    const int radius = taps / 2;
    const int laneTaps = taps - taps % lanes;
    const int* next = std::lower_bound (nonzero, nonzero + numNonzero, padding + first - radius);
    const int* const end = nonzero + numNonzero;
    for (int b = first; b < last; ++b)
    {
        const int low = padding + b - radius; // the position tap 0 reads
        while (next != end && *next < low)
            ++next;
        double acc[lanes] = {};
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
        int source = length - reach % length; // the class index unrolled[0] holds
        for (int j = 0; j < extended; ++j)
        {
            source = source == length ? 0 : source;
            unrolled[j] = values[residue + stride * source++];
        }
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
        for (int j = 0; j < length; ++j)
            out[residue + stride * j] = std::max (suffix[j], prefix[j + width - 1]);
    }
}
} // namespace CircularFilters
