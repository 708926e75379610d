/*
 * Checks how StepList::named spells a chosen set of steps above a root, and how
 * DetectReport::warning names the steps a detection did not hear. Scale masks come from the
 * kMaqamat table through stepMask, looked up by maqam name.
 */
#include "StepList.h"
#include "DetectReport.h"
#include "core/Maqamat.h"

#include <gtest/gtest.h>

namespace
{
std::uint32_t stepMaskOf (const char* maqam)
{
    return stepMask (kMaqamat[(size_t) maqamIndexOf (maqam)]);
}
} // namespace

TEST (StepList, StepsAreNamedByIndexAndNoteAsTheScaleSpellsThem)
{
    struct Case
    {
        const char* maqam;
        int root;
        std::uint32_t listed; ///< all ones: the scale's own steps
        const char* text;
    };
    const Case cases[] = {
        {"Bayati", 2, ~0u, "0 D, 3 E-, 6 F, 10 G, 14 A, 16 Bb, 20 C"},
        {"Sikah", 4, ~0u, "2 F, 6 G, 10 A, 13 B-, 16 C, 20 D, 23 E-"},
        {"Ajam", 10, (1u << 0) | (1u << 10), "0 Bb, 10 Eb"},
        {"Hijaz", 2, 1u << 8, "8 F#"},
        {"Rast", 0, 0u, "none"},
    };
    for (const auto& c : cases)
    {
        const auto scale = stepMaskOf (c.maqam);
        // A listed value of ~0u in a case stands for the whole scale; 0 must print "none".
        const auto listed = c.listed == ~0u ? scale : c.listed;
        EXPECT_EQ (StepList::named (c.root, scale, listed), c.text) << c.maqam;
    }
}

TEST (StepList, DetectionThatHeardTooFewStepsNamesTheMissingOnes)
{
    Detect::Result result;
    result.numCandidates = 1;
    auto& best = result.candidates[0];
    best.entries[0] = maqamIndexOf ("Bayati");
    best.numEntries = 1;
    best.root = 2;
    const auto scale = stepMaskOf ("Bayati");
    for (int k = 0; k < kNumSteps; ++k)
        best.stepEnabled[k] = ((scale >> k) & 1u) != 0;
    result.scaleIncomplete = true;
    // Steps 16 and 20 are marked as not sung, and the warning must name them as "16 Bb, 20 C",
    // spelled as in Bayati on D in the test above.
    result.missingSteps[16] = result.missingSteps[20] = true;
    EXPECT_EQ (
        DetectReport::warning (result, 0.5),
        "too few pitch classes to name a maqam: steps 16 Bb, 20 C of Bayati (above its root) were not sung");
}
