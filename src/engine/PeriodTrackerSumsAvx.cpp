// The 8-lane lag loop. Only these functions are compiled for AVX (by attribute, not for the whole file),
// so nothing shared with the rest of the program can pick up instructions an older processor lacks; they
// run only after a run-time check.
#include "PeriodTrackerSums.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <array>
#include <utility>

namespace PeriodTrackerSums
{
namespace
{
// 8 x Groups neighbouring lags from firstLag on, each summed in sample order with a separate multiply and
// add, exactly like the plain loop. Lane i of a load at x + m - lag - 7 holds lag + 7 - i: the lanes come
// out in reverse.
template <int Groups>
__attribute__ ((target ("avx"))) void crossProductBlock8 (const float* x, int length, int firstLag,
                                                          float* out)
{
    __m256 sums[Groups];
    for (int g = 0; g < Groups; ++g)
        sums[g] = _mm256_setzero_ps();

    const float* lagged = x - firstLag - 7;
    for (int m = 0; m < length; ++m)
    {
        const __m256 now = _mm256_broadcast_ss (x + m);
        for (int g = 0; g < Groups; ++g)
            sums[g] = _mm256_add_ps (sums[g], _mm256_mul_ps (now, _mm256_loadu_ps (lagged + m - 8 * g)));
    }

    for (int g = 0; g < Groups; ++g)
    {
        const __m256 halvesReversed = _mm256_permute_ps (sums[g], _MM_SHUFFLE (0, 1, 2, 3));
        _mm256_storeu_ps (out + 8 * g, _mm256_permute2f128_ps (halvesReversed, halvesReversed, 1));
    }
}

template <int... Groups>
constexpr auto blockTable (std::integer_sequence<int, Groups...>)
{
    return std::array<void (*) (const float*, int, int, float*), sizeof...(Groups)>{
        crossProductBlock8<Groups + 1>...};
}
} // namespace

void crossProductBlockAvx (int groups, const float* x, int length, int firstLag, float* out)
{
    static constexpr auto table = blockTable (std::make_integer_sequence<int, maxAvxGroups>{});
    table[(size_t) (groups - 1)](x, length, firstLag, out);
}
} // namespace PeriodTrackerSums
#endif
