#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/timeline/SectionFollower.h"

#include <cstdint>
#include <limits>

/** When Follow switches the scale to the maqam of the recent phrases. Pure: fed each update of the
    recent section (SectionFollower, whose switch cost already keeps one odd phrase from changing the
    section), and asked as often as the caller likes whether a switch is due now.

    Maqamat are compared by their steps' places on the A440 quarter-tone grid
    (MaqamTimeline::absoluteSet): two that correct every note alike are the same. A switch is due when
    - the last confirmUpdates updates in a row each named the same place, other than the applied one,
      at a confidence of at least switchAbove (an update below it, or naming another place, starts
      the count again: two maqamat that take turns never switch);
    - the last switch is at least minSecondsApart ago;
    - the voice rests (the caller's rest test), so no note is cut in two. */
class FollowDecision
{
public:
    struct Settings
    {
        /** The recent section's confidence is its margin over the applied steps
            (SectionFollower::changeMargin): 0.63 once it is worth one change. A section that has paid
            for its change may switch. */
        double switchAbove = 0.6;
        /** That margin is already summed over the phrases since the change point, so one update
            confirms; a second would only add a phrase (about 5 s) of delay. */
        int confirmUpdates = 1;
        double minSecondsApart = 10.0;
    };
    Settings settings;

    /** What one update of the recent section says. */
    struct Evaluation
    {
        Detect::Candidate candidate; ///< the recent section's maqam, as the detector states a candidate
        std::uint32_t place = 0;     ///< its steps on the A440 quarter-tone grid
        double confidence = 0.0;
        bool known = false;
    };
    static Evaluation read (const SectionFollower::Recent& recent);
    /** The steps of a candidate (or of the parameters, stated as one) on the A440 quarter-tone grid. */
    static std::uint32_t placeOf (const Detect::Candidate& candidate);

    void observe (const Evaluation& evaluation, std::uint32_t appliedPlace);

    bool due (double nowSeconds, bool resting, std::uint32_t appliedPlace) const;

    /** Where a due switch goes: the candidate of the last confirming update. */
    const Detect::Candidate& target() const { return confirmed.candidate; }

    /** The switch reached the engine at nowSeconds: the next waits minSecondsApart. */
    void switched (double nowSeconds);

    /** Forgets the confirmations (Follow or detection was switched off); the last switch's time stays. */
    void forget() { streak = 0; }

    int confirmations() const { return streak; }

private:
    Evaluation confirmed;
    int streak = 0;
    double lastSwitchSeconds = -std::numeric_limits<double>::infinity();
};
