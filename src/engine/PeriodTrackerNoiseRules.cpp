// The period tracker's rule against sub-harmonic errors in noise and breath. It reads only what the
// analysis has already computed (the refined candidates and the depths of their dips), and changes nothing
// where no whole fraction of a period scores nearly as well as the period, as on a clean steady tone.
#include "engine/PeriodTracker.h"

#include <cmath>

namespace
{
// Noise lifts every dip of the difference function by about the same amount, and pink noise or aspiration
// favour long lags: slow noise keeps the difference small at short lags, so the cumulative normalisation
// divides the short lags by a smaller mean than the long ones. A voice period T then scores about as well
// as 2T, 3T, ..., sometimes a little worse, and the old margins let the multiple win.

// A candidate counts as a whole fraction of a longer period within this relative distance.
constexpr double fractionTolerance = 0.03;

// "Nearly as good": a fraction's dip and score may be up to twice the longer period's, plus a margin.
// A real low voice fails this by far: at half its period, say, its score is twice the share of its odd
// harmonics in the energy.
struct Closeness
{
    double depthRatio, depthMargin, scoreRatio, scoreMargin;
};
constexpr Closeness nearlyAsGood{2.0, 0.05, 2.0, 0.03};
// Continuity holds on to a period for a few analyses while a shorter one grows: it only gives way to a
// whole fraction that is closer still, so that a voice that really leaps an octave up is followed no
// sooner than before.
constexpr Closeness closeEnoughToStopHolding{2.0, 0.02, 1.5, 0.01};
} // namespace

int PeriodTracker::shortestWholeFraction (const Candidate* candidates, int chosen, bool held) const
{
    const Candidate& longer = candidates[chosen];
    for (int k = 0; k < chosen; ++k)
    {
        const Candidate& c = candidates[k];
        const double ratio = longer.period / c.period;
        const double multiple = std::round (ratio);
        if (multiple < 2.0 || std::abs (ratio / multiple - 1.0) > fractionTolerance)
            continue;
        const Closeness& limit = held && multiple == 2.0 ? closeEnoughToStopHolding : nearlyAsGood;
        if (c.depth <= limit.depthRatio * longer.depth + limit.depthMargin &&
            c.score <= limit.scoreRatio * longer.score + limit.scoreMargin)
            return k;
    }
    return chosen;
}

void PeriodTracker::noteNoiseRule (NoiseRule rule)
{
    lastNoiseRule = rule;
    ++noiseRuleChanges;
}
