#include "engine/platform/CpuFeatures.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace
{
// Through volatile, so that the compiler cannot fold the product at build time.
float product (float a, float b)
{
    volatile float x = a, y = b;
    return x * y;
}

bool flushes()
{
    return product (FLT_MIN, 0.5f) == 0.0f; // the exact result, FLT_MIN / 2, is subnormal
}
} // namespace

// Inside the guard a subnormal result is flushed to zero; outside (and after nested guards end) the
// thread's own mode is back, so code around the engine is not changed behind its back.
TEST (CpuFeatures, DenormalGuardFlushesWhileAliveAndRestoresTheMode)
{
#if defined(__SSE2__) || defined(_M_X64) || defined(__aarch64__) || (defined(__arm__) && defined(__ARM_FP))
    ASSERT_FALSE (flushes()) << "the test thread must start with subnormals on";
    {
        const CpuFeatures::ScopedFlushDenormals outer;
        EXPECT_TRUE (flushes());
        {
            const CpuFeatures::ScopedFlushDenormals inner;
            EXPECT_TRUE (flushes());
        }
        EXPECT_TRUE (flushes()) << "an inner guard must restore the outer one's mode, not clear it";
    }
    EXPECT_FALSE (flushes());
#else
    GTEST_SKIP() << "no flush-to-zero mode on this processor";
#endif
}
