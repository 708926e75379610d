/*
 * Replays live Follow offline: each analysis goes to a SectionFollower and a RestWatch, and every
 * perTick analyses tick() hands FollowDecision new phrase readings and applies a due switch to the
 * follower, recording it.
 */
#include "FollowRun.h"

#include <algorithm>
#include <cmath>

namespace
{
// Packs step k into bit k, and gives the applied offset as root semitones plus the tuning's cents
// from A440.
void applyTo (SectionFollower& follower, const Detect::Candidate& c)
{
    std::uint32_t steps = 0;
    for (int k = 0; k < Detect::numSteps; ++k)
        steps |= c.stepEnabled[k] ? 1u << k : 0u;
    follower.setReference (c.tuningHz, c.tonicCents);
    follower.setApplied (steps, 100.0 * c.root + 1200.0 * std::log2 (std::max (1.0, c.tuningHz) / 440.0));
}
} // namespace

void FollowRun::prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond,
                         const Detect::Candidate& applied)
{
    perSecond = std::max (1.0, analysesPerSecond);
    // At 333 analyses per second, a tick falls every 33 pushes.
    perTick = std::max<std::int64_t> (1, std::llround (0.1 * perSecond));
    follower.prepare (entries, numEntries, perSecond);
    rest.prepare (perSecond);
    current = applied;
    applyTo (follower, current);
    made.clear();
    pushed = 0;
    observed = 0;
}

void FollowRun::push (double hz, double confidence)
{
    follower.push (hz, confidence);
    rest.push (std::isfinite (hz) && hz > 0.0);
    if (++pushed % perTick == 0)
        tick();
}

void FollowRun::tick()
{
    const double now = (double) pushed / perSecond;
    const auto applied = FollowDecision::placeOf (current);
    const auto& recent = follower.recent();
    // Only a changed phrase count is observed, so one reading never reaches the decision twice.
    if (recent.phrases != observed)
    {
        observed = recent.phrases;
        decision.observe (FollowDecision::read (recent), applied);
    }
    if (!decision.due (now, rest.resting(), applied))
        return;
    current = decision.target();
    made.push_back ({now, current, current.confidence});
    decision.switched (now);
    applyTo (follower, current);
}
