/*
 * Computes the sums behind the period tracker's difference function: cross products of a window
 * with itself at every lag from 1 up, local minima of the result, plain energies, and cross and
 * lag energies over a stride-split copy of a full-rate window. Each sum has a plain loop and,
 * where the build or the processor allows, an SSE2 or AVX path selected through Kernel;
 * fastestKernel() returns the best one supports() admits. Lagged sums read backwards from the
 * pointer they are given, so callers must keep that much history before it. StridedWindow needs
 * prepare(), then load(), before lagSums() or lagSumsAround(), which read only the copied rows.
 */
#include "engine/PeriodTrackerSums.h"

#include "engine/platform/CpuFeatures.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PeriodTrackerSums
{
namespace
{
// out[k] is the sum of x[m] * x[m - lag] over m in [0, length) for lag = firstLag + k, so x needs
// firstLag + lagCount - 1 samples of history before it.
void crossProductsPlain (const float* x, int length, int firstLag, int lagCount, float* out)
{
    for (int k = 0; k < lagCount; ++k)
    {
        const float* lagged = x - (firstLag + k);
        float sum = 0.0f;
        for (int m = 0; m < length; ++m)
            sum += x[m] * lagged[m];
        out[k] = sum;
    }
}

#if defined(__SSE2__)
// 4 x Groups neighbouring lags from firstLag on, each summed in sample order. Lane i of a load at
// x + m - lag - 3 holds x[m - lag - 3 + i], i.e. lag + 3 - i: the lanes come out in reverse.
template <int Groups>
void crossProductBlock (const float* x, int length, int firstLag, float* out)
{
    __m128 sums[Groups];
    for (int g = 0; g < Groups; ++g)
        sums[g] = _mm_setzero_ps();

    // Group g's load starts 4g samples further back, so group g covers lags firstLag + 4g to
    // firstLag + 4g + 3.
    const float* lagged = x - firstLag - 3;
    for (int m = 0; m < length; ++m)
    {
        const __m128 now = _mm_set1_ps (x[m]);
        for (int g = 0; g < Groups; ++g)
            sums[g] = _mm_add_ps (sums[g], _mm_mul_ps (now, _mm_loadu_ps (lagged + m - 4 * g)));
    }

    // With firstLag 1, group 0's lanes hold lags 4, 3, 2, 1; the reversing shuffle stores lags 1
    // to 4 into out[0] to out[3].
    for (int g = 0; g < Groups; ++g)
        _mm_storeu_ps (out + 4 * g, _mm_shuffle_ps (sums[g], sums[g], _MM_SHUFFLE (0, 1, 2, 3)));
}

constexpr int maxSse2Groups = 8;

// Turns the run-time group count into a compile-time one so that every block's sums stay in
// registers. Counts above 8 take the eight-group kernel. This block leaves the chain untouched.
void crossProductBlockSse2 (int groups, const float* x, int length, int firstLag, float* out,
                            LagEnergyChain& /*chain*/)
{
    switch (groups)
    {
        case 1:
            crossProductBlock<1> (x, length, firstLag, out);
            break;
        case 2:
            crossProductBlock<2> (x, length, firstLag, out);
            break;
        case 3:
            crossProductBlock<3> (x, length, firstLag, out);
            break;
        case 4:
            crossProductBlock<4> (x, length, firstLag, out);
            break;
        case 5:
            crossProductBlock<5> (x, length, firstLag, out);
            break;
        case 6:
            crossProductBlock<6> (x, length, firstLag, out);
            break;
        case 7:
            crossProductBlock<7> (x, length, firstLag, out);
            break;
        default:
            crossProductBlock<8> (x, length, firstLag, out);
            break;
    }
}
#endif

constexpr int maxAvxStride = 3; // the strides deinterleaveAvx takes

using BlockFunction = void (*) (int groups, const float* x, int length, int firstLag, float* out,
                                LagEnergyChain& chain);

// Lags 1 .. lagCount (at least width) in groups of width lanes; a last partial group is recomputed as
// the width highest lags (each sum comes out the same either way). The groups are shared out evenly over
// blocks of at most maxGroups, so that every block has enough independent sums to keep the adders busy.
void crossProductsInBlocks (const float* x, int length, int lagCount, float* out, int width, int maxGroups,
                            BlockFunction block, LagEnergyChain& chain)
{
    // Example, 10 lags of width 4 with up to 8 groups: 3 groups cover 12 lags, so lags 7 to 10 go
    // alone into out[6 .. 9], and the remaining 2 groups cover lags 1 to 8. Lags 7 and 8 are
    // summed twice with equal results. With a single block, shifting it down instead would reach
    // lag 0 and out[-1].
    int groups = (lagCount + width - 1) / width;
    if (groups <= maxGroups && width * groups > lagCount)
    {
        // Too few lags to shift a whole block down: the last group goes on its own.
        block (1, x, length, lagCount - width + 1, out + lagCount - width, chain);
        --groups;
    }
    // Example, 159 lags of width 4 with up to 8 groups: 40 groups, 5 blocks of 8. The last block
    // would start at 129 but is moved down to 128, so that it ends at 159.
    const int blocks = (groups + maxGroups - 1) / maxGroups;
    int lag = 1;
    for (int b = 0; b < blocks; ++b)
    {
        // Integer division spreads the groups evenly: 10 groups in 2 blocks give 5 and 5.
        const int blockGroups = (groups * (b + 1)) / blocks - (groups * b) / blocks;
        const int first =
            std::min (lag, lagCount - width * blockGroups + 1); // the last block ends at lagCount
        block (blockGroups, x, length, first, out + first - 1, chain);
        lag = first + width * blockGroups;
    }
}
} // namespace

// SSE2 is fixed when the file is built; AVX is asked of the processor at run time. A value outside
// the enum gives false.
bool supports (Kernel kernel)
{
    switch (kernel)
    {
        case Kernel::plain:
            return true;
        case Kernel::sse2:
#if defined(__SSE2__)
            return true;
#else
            return false;
#endif
        case Kernel::avx:
            return CpuFeatures::hasAvx();
    }
    return false;
}

Kernel fastestKernel()
{
    if (supports (Kernel::avx))
        return Kernel::avx;
    if (supports (Kernel::sse2))
        return Kernel::sse2;
    return Kernel::plain;
}

namespace
{
void crossProductsWithChain (const float* x, int length, int lagCount, float* out, Kernel kernel,
                             LagEnergyChain& chain)
{
#if defined(__x86_64__) || defined(__i386__)
    // An AVX group needs at least 8 lags and an SSE2 group at least 4. Fewer lags fall through to
    // the next path and finally to the plain loop, whatever kernel was asked for.
    if (kernel == Kernel::avx && lagCount >= 8)
    {
        crossProductsInBlocks (x, length, lagCount, out, 8, maxAvxGroups, crossProductBlockAvx, chain);
        return;
    }
#endif
#if defined(__SSE2__)
    if (kernel != Kernel::plain && lagCount >= 4)
    {
        crossProductsInBlocks (x, length, lagCount, out, 4, maxSse2Groups, crossProductBlockSse2, chain);
        return;
    }
#endif
    (void) kernel;
    (void) chain;
    crossProductsPlain (x, length, 1, lagCount, out);
}
} // namespace

void laggedCrossProducts (const float* x, int length, int lagCount, float* out, Kernel kernel)
{
    // A default-constructed chain, so the kernels find nothing to compute in it.
    LagEnergyChain none; // no steps
    crossProductsWithChain (x, length, lagCount, out, kernel, none);
}

void laggedSums (const float* x, int length, int lagCount, double e0, float* cross, double* lagEnergy,
                 Kernel kernel)
{
    LagEnergyChain chain;
    chain.x = x;
    chain.length = length;
    chain.lagCount = lagCount;
    chain.out = lagEnergy;
    chain.energy = e0;
    crossProductsWithChain (x, length, lagCount, cross, kernel, chain);
    // Whatever the kernel advanced of the chain, this loop completes it, so every lagEnergy entry
    // is filled for every kernel.
    while (!chain.done()) // what the kernel left
        chain.step();
}

// values[tau] is a minimum when it is strictly below its left neighbour and no higher than its
// right one. On a flat bottom only the first lag counts, so no two found lags are adjacent. The
// loop reads values[first - 1] to values[end], and lags come out ascending.
int localMinima (const float* values, int first, int end, int* lags)
{
    int count = 0;
    int tau = first;
#if defined(__SSE2__)
    // Four lags at a time; the comparisons are exact, so only the branches change.
    for (; tau + 4 <= end; tau += 4)
    {
        const __m128 a = _mm_loadu_ps (values + tau - 1);
        const __m128 b = _mm_loadu_ps (values + tau);
        const __m128 c = _mm_loadu_ps (values + tau + 1);
        unsigned int found =
            (unsigned int) _mm_movemask_ps (_mm_and_ps (_mm_cmpgt_ps (a, b), _mm_cmpge_ps (c, b)));
        // Each pass clears the lowest set bit; its position is the lane, so the lags within a
        // block stay ascending.
        for (; found != 0; found &= found - 1)
            lags[count++] = tau + __builtin_ctz (found);
    }
#endif
    for (; tau < end; ++tau)
        if (values[tau - 1] > values[tau] && values[tau + 1] >= values[tau])
            lags[count++] = tau;
    return count;
}

double energy (const float* x, int length)
{
    // Four partial sums in double. A sample in the tail goes into p[m & 3], the same partial that
    // the main loop would have used. The partials are combined as (0 + 2) + (1 + 3), as sumsAtLags
    // combines its lanes.
    double p[4] = {0.0, 0.0, 0.0, 0.0};
    int m = 0;
    for (; m + 4 <= length; m += 4)
        for (int i = 0; i < 4; ++i)
            p[i] += (double) x[m + i] * (double) x[m + i];
    for (; m < length; ++m)
        p[m & 3] += (double) x[m] * (double) x[m];
    return (p[0] + p[2]) + (p[1] + p[3]);
}

void StridedWindow::prepare (int maxLength, int maxLag, int newStride, Kernel newKernel)
{
    kernel = newKernel;
    stride = std::max (1, newStride);
    // base rows reach back over the longest lag. Example: maxLag 640, stride 3, maxLength 1024
    // give base 214 and rowLength 214 + 342 = 556.
    base = (maxLag + stride - 1) / stride;
    rowLength = base + (maxLength + stride - 1) / stride;
    rows.assign ((size_t) (stride * rowLength), 0.0);
    positions = 0;
}

void StridedWindow::load (const float* x, int length)
{
    positions = (length + stride - 1) / stride;
    // The copy starts base * stride samples before x, so x needs that much history.
    const float* source = x - base * stride;
#if defined(__x86_64__) || defined(__i386__)
    if (kernel == Kernel::avx && stride <= maxAvxStride)
    {
        int counts[maxAvxStride];
        for (int r = 0; r < stride; ++r)
            counts[r] = std::min (rowLength, base + (length - r + stride - 1) / stride);
        // When deinterleaveAvx returns false, the scalar loop below does the copy.
        if (deinterleaveAvx (source, stride, counts, rows.data(), rowLength))
            return;
    }
#endif
    for (int r = 0; r < stride; ++r)
    {
        double* row = rows.data() + r * rowLength;
        // Row r covers x up to the window's end only.
        const int count = std::min (rowLength, base + (length - r + stride - 1) / stride);
        for (int i = 0; i < count; ++i)
            row[i] = source[i * stride + r];
    }
}

template <int Lags>
void StridedWindow::sumsAtLags (const int* lags, double* cross, double* lagEnergy) const
{
    // now[k] is x[k * stride], so the sums run over every stride-th window sample only, positions
    // of them in all.
    const double* now = rows.data() + base;
    const double* then[Lags];
    for (int i = 0; i < Lags; ++i)
    {
        // then[i][k] is x[k * stride - lag]. Example, stride 3 and lag 7: phase 2, (7 + 2) / 3 =
        // 3, so then[k] = x[3k - 9 + 2] = x[3k - 7].
        const int phase = (stride - lags[i] % stride) % stride;
        then[i] = rows.data() + phase * rowLength + base - (lags[i] + phase) / stride;
    }

#if defined(__x86_64__) || defined(__i386__)
    if (kernel == Kernel::avx)
    {
        stridedSumsAvx (Lags, now, then, positions, cross, lagEnergy);
        return;
    }
#endif

    double c[Lags][4], e[Lags][4];
    int k = 0;
#if defined(__SSE2__)
    // Lanes (0, 1) and (2, 3) of the four partial sums of every lag.
    __m128d c01[Lags], c23[Lags], e01[Lags], e23[Lags];
    for (int i = 0; i < Lags; ++i)
        c01[i] = c23[i] = e01[i] = e23[i] = _mm_setzero_pd();
    // The plain kernel sets the vector end to 0, so it sums everything in the scalar loop. Both
    // paths keep position k in lane k & 3, so SSE2 and plain add the same products in the same
    // order and give the same sums.
    const int vectorEnd = kernel == Kernel::plain ? 0 : positions;
    for (; k + 4 <= vectorEnd; k += 4)
    {
        const __m128d n01 = _mm_loadu_pd (now + k);
        const __m128d n23 = _mm_loadu_pd (now + k + 2);
        for (int i = 0; i < Lags; ++i)
        {
            const __m128d t01 = _mm_loadu_pd (then[i] + k);
            const __m128d t23 = _mm_loadu_pd (then[i] + k + 2);
            c01[i] = _mm_add_pd (c01[i], _mm_mul_pd (n01, t01));
            c23[i] = _mm_add_pd (c23[i], _mm_mul_pd (n23, t23));
            e01[i] = _mm_add_pd (e01[i], _mm_mul_pd (t01, t01));
            e23[i] = _mm_add_pd (e23[i], _mm_mul_pd (t23, t23));
        }
    }
    for (int i = 0; i < Lags; ++i)
    {
        _mm_storeu_pd (c[i], c01[i]);
        _mm_storeu_pd (c[i] + 2, c23[i]);
        _mm_storeu_pd (e[i], e01[i]);
        _mm_storeu_pd (e[i] + 2, e23[i]);
    }
#else
    for (int i = 0; i < Lags; ++i)
        c[i][0] = c[i][1] = c[i][2] = c[i][3] = e[i][0] = e[i][1] = e[i][2] = e[i][3] = 0.0;
#endif
    for (; k < positions; ++k)
    {
        for (int i = 0; i < Lags; ++i)
        {
            c[i][k & 3] += now[k] * then[i][k];
            e[i][k & 3] += then[i][k] * then[i][k];
        }
    }
    for (int i = 0; i < Lags; ++i)
    {
        cross[i] = (c[i][0] + c[i][2]) + (c[i][1] + c[i][3]);
        lagEnergy[i] = (e[i][0] + e[i][2]) + (e[i][1] + e[i][3]);
    }
}

void StridedWindow::lagSums (int lag, double& cross, double& lagEnergy) const
{
    sumsAtLags<1> (&lag, &cross, &lagEnergy);
}

void StridedWindow::lagSumsAround (int lag, double* cross, double* lagEnergy) const
{
    // The three neighbouring lags are summed in one pass, sharing each load of the current window.
    const int lags[3] = {lag - 1, lag, lag + 1};
    sumsAtLags<3> (lags, cross, lagEnergy);
}

} // namespace PeriodTrackerSums
