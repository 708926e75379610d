#include "PeriodTrackerSums.h"

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace PeriodTrackerSums
{
void laggedCrossProducts (const float* x, int length, int lagCount, float* out)
{
    for (int tau = 1; tau <= lagCount; ++tau)
    {
        float sum = 0.0f;
        for (int m = 0; m < length; ++m)
            sum += x[m] * x[m - tau];
        out[tau - 1] = sum;
    }
}

void stridedLagSums (const float* x, int length, int stride, int lag, double& cross, double& lagEnergy)
{
    double c[4] = {0.0, 0.0, 0.0, 0.0};
    double e[4] = {0.0, 0.0, 0.0, 0.0};
    int lane = 0;
    for (int j = 0; j < length; j += stride)
    {
        const double now = x[j];
        const double then = x[j - lag];
        c[lane] += now * then;
        e[lane] += then * then;
        lane = (lane + 1) & 3;
    }
    cross = (c[0] + c[2]) + (c[1] + c[3]);
    lagEnergy = (e[0] + e[2]) + (e[1] + e[3]);
}

#if defined(__SSE2__)
// Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
static constexpr unsigned int flushModeBits = 0x8040u;

ScopedFlushDenormals::ScopedFlushDenormals()
    : savedMode (_mm_getcsr())
{
    _mm_setcsr (savedMode | flushModeBits);
}

ScopedFlushDenormals::~ScopedFlushDenormals()
{
    _mm_setcsr (savedMode);
}
#else
ScopedFlushDenormals::ScopedFlushDenormals() = default;
ScopedFlushDenormals::~ScopedFlushDenormals() = default;
#endif
} // namespace PeriodTrackerSums
