// The 8-lane lag loop. Only these functions are compiled for AVX (by attribute, not for the whole file),
// so nothing shared with the rest of the program can pick up instructions an older processor lacks; they
// run only after a run-time check.
#include "engine/PeriodTrackerSums.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <utility>

namespace PeriodTrackerSums
{
namespace
{
// 8 x Groups neighbouring lags from firstLag on, each summed in sample order with a separate multiply and
// add, exactly like the plain loop. Lane i of a load at x + m - lag - 7 holds lag + 7 - i: the lanes come
// out in reverse.
//
// Two samples per pass (fewer loop instructions to issue), and one step of the energy chain: its additions
// wait on each other, and in between the adders are free for the vectors.
template <int Groups>
__attribute__ ((target ("avx"))) void crossProductBlock8 (const float* x, int length, int firstLag,
                                                          float* out, LagEnergyChain& sharedChain)
{
    __m256 sums[Groups];
    for (int g = 0; g < Groups; ++g)
        sums[g] = _mm256_setzero_ps();

    LagEnergyChain chain = sharedChain; // in registers
    const float* lagged = x - firstLag - 7;
    int m = 0;
    for (; m + 2 <= length; m += 2)
    {
        const __m256 now = _mm256_broadcast_ss (x + m);
        for (int g = 0; g < Groups; ++g)
            sums[g] = _mm256_add_ps (sums[g], _mm256_mul_ps (now, _mm256_loadu_ps (lagged + m - 8 * g)));
        const __m256 next = _mm256_broadcast_ss (x + m + 1);
        for (int g = 0; g < Groups; ++g)
            sums[g] = _mm256_add_ps (sums[g], _mm256_mul_ps (next, _mm256_loadu_ps (lagged + m + 1 - 8 * g)));
        if (!chain.done())
            chain.step();
    }
    if (m < length)
    {
        const __m256 now = _mm256_broadcast_ss (x + m);
        for (int g = 0; g < Groups; ++g)
            sums[g] = _mm256_add_ps (sums[g], _mm256_mul_ps (now, _mm256_loadu_ps (lagged + m - 8 * g)));
    }
    sharedChain = chain;

    for (int g = 0; g < Groups; ++g)
    {
        const __m256 halvesReversed = _mm256_permute_ps (sums[g], _MM_SHUFFLE (0, 1, 2, 3));
        _mm256_storeu_ps (out + 8 * g, _mm256_permute2f128_ps (halvesReversed, halvesReversed, 1));
    }
}

// Lane j of each accumulator is the partial sum of the positions k = j (mod 4), as in the plain version.
template <int Lags>
__attribute__ ((target ("avx"))) void stridedSums (const double* now, const double* const* then,
                                                   int positions, double* cross, double* lagEnergy)
{
    __m256d c[Lags], e[Lags];
    for (int i = 0; i < Lags; ++i)
        c[i] = e[i] = _mm256_setzero_pd();
    int k = 0;
    for (; k + 4 <= positions; k += 4)
    {
        const __m256d n = _mm256_loadu_pd (now + k);
        for (int i = 0; i < Lags; ++i)
        {
            const __m256d t = _mm256_loadu_pd (then[i] + k);
            c[i] = _mm256_add_pd (c[i], _mm256_mul_pd (n, t));
            e[i] = _mm256_add_pd (e[i], _mm256_mul_pd (t, t));
        }
    }

    double cp[Lags][4], ep[Lags][4];
    for (int i = 0; i < Lags; ++i)
    {
        _mm256_storeu_pd (cp[i], c[i]);
        _mm256_storeu_pd (ep[i], e[i]);
    }
    for (; k < positions; ++k)
    {
        for (int i = 0; i < Lags; ++i)
        {
            cp[i][k & 3] += now[k] * then[i][k];
            ep[i][k & 3] += then[i][k] * then[i][k];
        }
    }
    for (int i = 0; i < Lags; ++i)
    {
        cross[i] = (cp[i][0] + cp[i][2]) + (cp[i][1] + cp[i][3]);
        lagEnergy[i] = (ep[i][0] + ep[i][2]) + (ep[i][1] + ep[i][3]);
    }
}

// Widens four floats to doubles.
__attribute__ ((target ("avx"))) inline void storeWide (double* dest, __m128 v)
{
    _mm256_storeu_pd (dest, _mm256_cvtps_pd (v));
}

__attribute__ ((target ("avx"))) void deinterleave1 (const float* source, int count, double* row)
{
    int i = 0;
    for (; i + 4 <= count; i += 4)
        storeWide (row + i, _mm_loadu_ps (source + i));
    for (; i < count; ++i)
        row[i] = source[i];
}

// Twelve samples a0 b0 c0 a1 b1 c1 ... c3 go to the three rows as a0..a3, b0..b3, c0..c3.
__attribute__ ((target ("avx"))) void deinterleave3 (const float* source, const int* counts, double* rows,
                                                     int rowLength)
{
    const int common = std::min (std::min (counts[0], counts[1]), counts[2]);
    double* row0 = rows;
    double* row1 = rows + rowLength;
    double* row2 = rows + 2 * rowLength;
    int i = 0;
    for (; i + 4 <= common; i += 4)
    {
        const __m128 v0 = _mm_loadu_ps (source + 3 * i);                     // a0 b0 c0 a1
        const __m128 v1 = _mm_loadu_ps (source + 3 * i + 4);                 // b1 c1 a2 b2
        const __m128 v2 = _mm_loadu_ps (source + 3 * i + 8);                 // c2 a3 b3 c3
        const __m128 a = _mm_blend_ps (_mm_blend_ps (v0, v1, 0x4), v2, 0x2); // a0 a3 a2 a1
        const __m128 b = _mm_blend_ps (_mm_blend_ps (v0, v1, 0x9), v2, 0x4); // b1 b0 b3 b2
        const __m128 c = _mm_blend_ps (_mm_blend_ps (v0, v1, 0x2), v2, 0x9); // c2 c1 c0 c3
        storeWide (row0 + i, _mm_shuffle_ps (a, a, _MM_SHUFFLE (1, 2, 3, 0)));
        storeWide (row1 + i, _mm_shuffle_ps (b, b, _MM_SHUFFLE (2, 3, 0, 1)));
        storeWide (row2 + i, _mm_shuffle_ps (c, c, _MM_SHUFFLE (3, 0, 1, 2)));
    }
    for (int r = 0; r < 3; ++r)
        for (int k = i; k < counts[r]; ++k)
            rows[r * rowLength + k] = source[3 * k + r];
}

template <int... Groups>
constexpr auto blockTable (std::integer_sequence<int, Groups...>)
{
    return std::array<void (*) (const float*, int, int, float*, LagEnergyChain&), sizeof...(Groups)>{
        crossProductBlock8<Groups + 1>...};
}
} // namespace

void crossProductBlockAvx (int groups, const float* x, int length, int firstLag, float* out,
                           LagEnergyChain& chain)
{
    static constexpr auto table = blockTable (std::make_integer_sequence<int, maxAvxGroups>{});
    table[(size_t) (groups - 1)](x, length, firstLag, out, chain);
}

void stridedSumsAvx (int lags, const double* now, const double* const* then, int positions, double* cross,
                     double* lagEnergy)
{
    if (lags == 3)
        stridedSums<3> (now, then, positions, cross, lagEnergy);
    else
        stridedSums<1> (now, then, positions, cross, lagEnergy);
}

bool deinterleaveAvx (const float* source, int stride, const int* counts, double* rows, int rowLength)
{
    if (stride == 1)
        deinterleave1 (source, counts[0], rows);
    else if (stride == 3)
        deinterleave3 (source, counts, rows, rowLength);
    else
        return false;
    return true;
}
} // namespace PeriodTrackerSums
#endif
