#pragma once

#include <vector>

/** The inner sums of PeriodTracker, kept apart so that tests can hold them against plain loops.

    Each fixes its order of summation, so the vectorised versions give bit-identical results:
    - laggedCrossProducts: every lag's sum runs in sample order in single precision (one running sum
      per lag); the four (SSE2) or eight (AVX) lanes of a vector hold neighbouring lags, never parts of
      one sum, and products are rounded before they are added (no fused multiply-add).
    - energy and StridedWindow::lagSums: double sums split into four partial sums by position
      (k mod 4 for the k-th term), added as (p0 + p2) + (p1 + p3).
*/
namespace PeriodTrackerSums
{
/** Instruction sets for laggedCrossProducts; all give the same bits. */
enum class Kernel
{
    plain,
    sse2,
    avx
};

/** Whether this build and processor can run a kernel (CpuFeatures: no lock, any thread). */
bool supports (Kernel kernel);

/** The fastest kernel this processor runs. */
Kernel fastestKernel();

/** out[tau - 1] = sum over m = 0 .. length - 1 of x[m] * x[m - tau], for tau = 1 .. lagCount.
    x[-lagCount] must be readable. The kernel must be supported. */
void laggedCrossProducts (const float* x, int length, int lagCount, float* out, Kernel kernel);

/** The energy of the lagged segment x[-tau .. length - 1 - tau] for tau = 1, 2, ..., updated one lag at a
    time in double: E(tau) = (E(tau - 1) + x[-tau]^2) - x[length - tau]^2, from E(0) = the window's own. */
struct LagEnergyChain
{
    const float* x = nullptr;
    int length = 0;
    int lagCount = 0;      ///< last tau
    double* out = nullptr; ///< out[tau - 1] = E(tau)
    int next = 1;          ///< next tau
    double energy = 0.0;   ///< E(next - 1)

    bool done() const { return next > lagCount; }

    void step()
    {
        const double enter = x[-next];
        const double leave = x[length - next];
        energy = energy + enter * enter - leave * leave;
        out[next - 1] = energy;
        ++next;
    }
};

/** laggedCrossProducts, and lagEnergy[tau - 1] = E(tau) (see LagEnergyChain) for tau = 1 .. lagCount from
    E(0) = e0. The energies are one chain of dependent additions; the AVX kernel runs it alongside the lag
    loop, whose vector work leaves the adders room for it. */
void laggedSums (const float* x, int length, int lagCount, double e0, float* cross, double* lagEnergy,
                 Kernel kernel);

/** The 8-lane blocks of laggedCrossProducts, compiled for AVX in their own file: 8 x groups neighbouring
    lags from firstLag on (1 <= groups <= maxAvxGroups), out[i] for lag firstLag + i. They take steps of
    the chain on the way. */
constexpr int maxAvxGroups = 8;
void crossProductBlockAvx (int groups, const float* x, int length, int firstLag, float* out,
                           LagEnergyChain& chain);

/** StridedWindow's sums in AVX, one lane per partial sum (lags = 1 or 3): for each lag i, over
    k = 0 .. positions - 1, cross[i] = sum of now[k] * then[i][k] and lagEnergy[i] = sum of then[i][k]^2. */
void stridedSumsAvx (int lags, const double* now, const double* const* then, int positions, double* cross,
                     double* lagEnergy);

/** StridedWindow's copy in AVX for strides 1 and 3: rows[r * rowLength + i] = source[i * stride + r] for
    i < counts[r]. Returns false, having done nothing, for other strides. */
bool deinterleaveAvx (const float* source, int stride, const int* counts, double* rows, int rowLength);

/** Writes to lags, in ascending order, every tau in [first, end) where values[tau - 1] > values[tau] and
    values[tau + 1] >= values[tau] (false for NaN); returns their number. values[end] must be readable. */
int localMinima (const float* values, int first, int end, int* lags);

/** Sum of x[m]^2 over m = 0 .. length - 1 in double, as four partial sums by sample (m mod 4) added as
    (p0 + p2) + (p1 + p3): the additions need not wait for each other. */
double energy (const float* x, int length);

/** A full-rate window x[0 .. length - 1] (with history before it), split by stride phase and widened to
    double, so that sums over every stride-th sample read contiguous memory.

    Row r holds x[(i - base) * stride + r] at index i; sample x[k * stride - lag] is then row
    ((-lag) mod stride), index k + base - (lag + row) / stride. */
class StridedWindow
{
public:
    /** Sizes the rows for windows up to maxLength and lags up to maxLag. Allocates. The sums and the copy
        use AVX when the kernel is avx (which must be supported), else SSE2 where built for it. */
    void prepare (int maxLength, int maxLag, int stride, Kernel kernel);

    /** Copies a window of at most maxLength samples; x[-(maxLag + stride - 1)] .. x[length - 1] must be
        readable. */
    void load (const float* x, int length);

    /** Over the positions j = 0, stride, 2 stride, ... below the window length: cross = sum of
        x[j] * x[j - lag], lagEnergy = sum of x[j - lag]^2. 0 <= lag <= maxLag. */
    void lagSums (int lag, double& cross, double& lagEnergy) const;

    /** lagSums at lag - 1, lag and lag + 1 in one pass (the same results, three of each).
        1 <= lag < maxLag. */
    void lagSumsAround (int lag, double* cross, double* lagEnergy) const;

private:
    template <int Lags>
    void sumsAtLags (const int* lags, double* cross, double* lagEnergy) const;

    std::vector<double> rows;
    Kernel kernel = Kernel::plain;
    int stride = 1;
    int base = 0;      // index of x[r] in row r
    int rowLength = 0; // stride between rows
    int positions = 0; // number of stride positions in the loaded window
};

} // namespace PeriodTrackerSums
