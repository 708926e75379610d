/*
 * Moves the graph's low edge toward a target chosen from the recent pitch extent: it snaps there
 * on the first voice and eases there afterwards.
 */
#include "editor/graph/PitchRangeFollower.h"

#include <algorithm>
#include <cmath>

void PitchRangeFollower::follow (bool hasVoice, double loCents, double hiCents, double dtSeconds) noexcept
{
    if (!hasVoice || !std::isfinite (loCents) || !std::isfinite (hiCents) || hiCents < loCents)
        return;

    const double wanted = hiCents - loCents + 2.0 * marginCents;
    double target = low;
    if (!placed || wanted > spanCents)
        target = 0.5 * (loCents + hiCents) - 0.5 * spanCents;
    else if (loCents - marginCents < low)
        target = loCents - marginCents;
    else if (hiCents + marginCents > low + spanCents)
        target = hiCents + marginCents - spanCents;

    if (!placed)
    {
        low = target;
        placed = true;
        return;
    }
    const double dt = std::clamp (std::isfinite (dtSeconds) ? dtSeconds : 0.0, 0.0, 1.0);
    // Each step closes a share of 1 - exp(-dt / 0.2) of the gap; for dt = 0.2 s that is about 63%.
    // dt is clamped to at most 1 s, and a non-finite dt counts as 0.
    low += (target - low) * (1.0 - std::exp (-dt / timeConstantSeconds));
}
