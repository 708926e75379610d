/*
 * Turns each update of the recent section into an Evaluation, counts a streak of qualifying
 * updates in observe, and lets due combine that streak with the rest and the spacing since the
 * last switch. The field confirmed keeps the last qualifying update, whose candidate is the
 * target; switched and forget clear the streak.
 */
#include "engine/follow/FollowDecision.h"

#include "engine/detect/timeline/MaqamTimeline.h"

FollowDecision::Evaluation FollowDecision::read (const SectionFollower::Recent& recent)
{
    Evaluation e;
    e.known = recent.known;
    e.candidate = recent.candidate;
    // An unknown section gets place 0, which observe never counts.
    e.place = recent.known ? placeOf (recent.candidate) : 0u;
    e.confidence = recent.confidence;
    return e;
}

std::uint32_t FollowDecision::placeOf (const Detect::Candidate& candidate)
{
    return MaqamTimeline::absoluteSet (candidate, 0.0);
}

void FollowDecision::observe (const Evaluation& e, std::uint32_t applied)
{
    const bool qualifies =
        e.known && e.place != 0 && e.place != applied && e.confidence >= settings.switchAbove;
    if (!qualifies)
    {
        streak = 0;
        return;
    }
    // The streak grows only while the place repeats: places P, P give 2; P, Q give 1, with Q now
    // confirmed.
    streak = streak > 0 && e.place == confirmed.place ? streak + 1 : 1;
    confirmed = e;
}

bool FollowDecision::due (double nowSeconds, bool resting, std::uint32_t applied) const
{
    // The applied place is checked again because it may have changed since the streak was counted.
    return streak >= settings.confirmUpdates && resting && confirmed.place != applied &&
           nowSeconds - lastSwitchSeconds >= settings.minSecondsApart;
}

void FollowDecision::switched (double nowSeconds)
{
    lastSwitchSeconds = nowSeconds;
    streak = 0;
}
