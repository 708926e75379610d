/*
 * Checks that StepMasks::read turns two arrays of per-step parameter pointers, step switches and
 * bypass switches, into two bit masks with one bit per step, queried through isOn and isBypassed.
 */
#include "core/StepMasks.h"

#include <gtest/gtest.h>

#include <limits>

// A switch is on strictly above 0.5; a value that is not a number, or a parameter that is missing, is off.
TEST (StepMasks, SwitchValuesBecomeBits)
{
    std::atomic<float> values[StepMasks::numSteps];
    std::atomic<float> bypassValues[StepMasks::numSteps];
    // A null pointer here stands for a missing parameter, which reads as off.
    const std::atomic<float>* on[StepMasks::numSteps];
    const std::atomic<float>* bypass[StepMasks::numSteps];
    for (int k = 0; k < StepMasks::numSteps; ++k)
    {
        values[k] = 0.0f;
        bypassValues[k] = 0.0f;
        on[k] = &values[k];
        bypass[k] = &bypassValues[k];
    }
    values[0] = 1.0f;
    // Exactly 0.5 stays off and 0.51 turns on because the threshold is strict; infinity passes it,
    // NaN does not.
    values[1] = 0.5f;
    values[2] = 0.51f;
    values[3] = std::numeric_limits<float>::quiet_NaN();
    values[4] = std::numeric_limits<float>::infinity();
    values[23] = 1.0f;
    on[22] = nullptr;
    bypassValues[6] = 1.0f;
    bypass[7] = nullptr;

    const auto masks = StepMasks::read (on, bypass);
    EXPECT_EQ (masks.on, (1u << 0) | (1u << 2) | (1u << 4) | (1u << 23));
    EXPECT_EQ (masks.bypass, 1u << 6);
    EXPECT_TRUE (masks.isOn (23));
    EXPECT_FALSE (masks.isOn (1));
    EXPECT_TRUE (masks.isBypassed (6));
    EXPECT_FALSE (masks.isBypassed (7));
}
