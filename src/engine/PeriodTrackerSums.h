#pragma once

/** The two inner loops of PeriodTracker, kept apart so that tests can hold them against plain versions.

    Both fix their order of summation, so any faster version must give bit-identical results:
    - laggedCrossProducts: every lag's sum runs in sample order in single precision (one running sum
      per lag); the four lanes of a vector hold four neighbouring lags, never parts of one sum.
    - stridedLagSums: double sums over every stride-th sample, split into four partial sums by
      position (k mod 4 for the k-th position), added as (p0 + p2) + (p1 + p3).
*/
namespace PeriodTrackerSums
{
/** out[tau - 1] = sum over m = 0 .. length - 1 of x[m] * x[m - tau], for tau = 1 .. lagCount.
    x[-lagCount] must be readable. */
void laggedCrossProducts (const float* x, int length, int lagCount, float* out);

/** Over the positions j = 0, stride, 2 stride, ... below length: cross = sum of x[j] * x[j - lag] and
    lagEnergy = sum of x[j - lag]^2, both in double. x[-lag] must be readable. */
void stridedLagSums (const float* x, int length, int stride, int lag, double& cross, double& lagEnergy);

/** Flushes subnormal floats to zero on this thread while alive (x86), restoring the mode afterwards.
    Windows that mix digital silence with a loud onset would otherwise produce subnormal products. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals();
    ~ScopedFlushDenormals();

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    unsigned int savedMode = 0;
};
} // namespace PeriodTrackerSums
