// The period tracker's rules against sub-harmonic and octave errors in noise and breath. They read only
// what the analysis has already computed (refined candidates, their dips, the recent periods), and change
// nothing on a clean steady tone.
#include "PeriodTracker.h"

#include <cmath>

namespace
{
// A candidate counts as a whole fraction of a longer period within this relative distance.
constexpr double fractionTolerance = 0.03;
// "Nearly as good": a fraction's dip and score may exceed the longer period's by this much.
constexpr double depthRatio = 2.0, depthMargin = 0.02;
constexpr double scoreRatio = 1.5, scoreMargin = 0.01;
} // namespace

int PeriodTracker::shortestWholeFraction (const Candidate* candidates, int chosen) const
{
    const Candidate& longer = candidates[chosen];
    for (int k = 0; k < chosen; ++k)
    {
        const Candidate& c = candidates[k];
        if (c.depth > depthRatio * longer.depth + depthMargin || c.score > scoreRatio * longer.score + scoreMargin)
            continue;
        for (int divisor = 2; divisor <= 4; ++divisor)
            if (std::abs (c.period * divisor / longer.period - 1.0) <= fractionTolerance)
                return k;
    }
    return chosen;
}

void PeriodTracker::noteNoiseRule (NoiseRule rule)
{
    lastNoiseRule = rule;
    ++noiseRuleChanges;
}
