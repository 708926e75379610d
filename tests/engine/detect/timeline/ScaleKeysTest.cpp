#include "engine/detect/timeline/ScaleKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace scalekeystest
{
// A step takes what lies within 25 cents of it, on a grid off A440: each row puts one second of pitch
// at a place (cents above C on the A440 grid), with the grid 30 cents sharp, and says which steps of
// the grid (quarter tones above C) must take it, and how much.
TEST (ScaleKeys, AStepTakesThePitchWithinAQuarterOfAToneOfIt)
{
    constexpr double grid = 30.0;
    const struct
    {
        double cents;
        int step, other;
        float share, otherShare;
        const char* what;
    } rows[] = {
        {30.0, 0, 1, 1.0f, 0.0f, "on the grid's C"},
        {45.0, 0, 1, 1.0f, 0.0f, "15 c above it"},
        {15.0, 0, 23, 1.0f, 0.0f, "15 c below it, across the octave's wrap"},
        {56.0, 0, 1, 0.5f, 0.5f, "astride C and C half-sharp: half each"},
        {380.0, 7, 6, 1.0f, 0.0f, "a Rast third 350 c above the grid's C"},
        {1225.0, 0, 23, 1.0f, 0.0f, "an octave up"},
    };
    for (const auto& row : rows)
    {
        std::vector<float> pitchClass (1200, 0.0f), binned (ScaleKeys::bins);
        pitchClass[(size_t) row.cents % 1200] = 1.0f;
        ScaleKeys::gather (pitchClass.data(), grid, binned.data());
        float steps[Detect::numSteps];
        ScaleKeys::massOnSteps (binned.data(), steps);
        EXPECT_FLOAT_EQ (steps[row.step], row.share) << row.what;
        EXPECT_FLOAT_EQ (steps[row.other], row.otherShare) << row.what;
        float total = 0.0f;
        for (float s : steps)
            total += s;
        EXPECT_FLOAT_EQ (total, 1.0f) << row.what;
    }
}

// A key's pitches are its degrees, each as likely, a singer's scatter around each (18 c on a semitone
// step, 25 c on a quarter-tone one) and a thin uniform background: checked bin by bin against that
// mixture written out, for a scale of a semitone and a quarter-tone degree at every place on the grid.
TEST (ScaleKeys, AKeysDensityIsItsDegreesScatterAndTheBackground)
{
    Detect::ScaleEntry entry;
    entry.cents[0] = 0.0;
    entry.cents[1] = 350.0;
    entry.numDegrees = 2;
    ScaleKeys keys;
    keys.prepare (&entry, 1);
    ASSERT_EQ (keys.numKeys(), Detect::numSteps);
    for (int k = 0; k < keys.numKeys(); ++k)
        for (int b = 0; b < ScaleKeys::bins; ++b)
        {
            const double x = (b + 0.5) * ScaleKeys::binCents;
            double density = ScaleKeys::backgroundShare / 1200.0;
            for (int s = 0; s < Detect::numSteps; ++s)
                if ((keys.mask (k) >> s) & 1u)
                {
                    const double sigma =
                        s % 2 == 0 ? ScaleKeys::semitoneSigmaCents : ScaleKeys::neutralSigmaCents;
                    const double apart = std::remainder (x - 50.0 * s, 1200.0);
                    density += (1.0 - ScaleKeys::backgroundShare) / 2.0 *
                               std::exp (-0.5 * apart * apart / (sigma * sigma)) /
                               (sigma * std::sqrt (2.0 * M_PI));
                }
            ASSERT_NEAR (keys.logDensity (k)[b], std::log (density * ScaleKeys::binCents), 1.0e-5)
                << "key " << k << ", bin " << b;
        }
}

TEST (ScaleKeys, StepsHoldingAShareOfThePitch)
{
    float steps[Detect::numSteps]{};
    steps[0] = 60.0f;
    steps[7] = 36.0f;
    steps[21] = 4.0f; // 4 %: a degree touched in passing
    EXPECT_EQ (ScaleKeys::stepsHolding (steps, 0.05), (1u << 0) | (1u << 7));
    EXPECT_EQ (ScaleKeys::stepsHolding (steps, 0.04), (1u << 0) | (1u << 7) | (1u << 21));
    const float silent[Detect::numSteps]{};
    EXPECT_EQ (ScaleKeys::stepsHolding (silent, 0.05), 0u);
}
} // namespace scalekeystest
