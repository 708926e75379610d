#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/timeline/SectionFollower.h"
#include "engine/follow/FollowDecision.h"
#include "engine/follow/RestWatch.h"

#include <cstdint>
#include <vector>

/** Follow as the processor runs it (MaqamFollower), offline on a take's tracker analyses: the recent
    section hears every analysis; each tick (a tenth of a second of analyses, the processor's
    message-thread tick) gives FollowDecision the section's new update and asks whether a switch is
    due with the voice resting (RestWatch over the same analyses). A due switch is applied at once:
    live, the hand-over waits for the same rest. */
class FollowRun
{
public:
    struct Switch
    {
        double seconds = 0.0;
        Detect::Candidate to;
        double confidence = 0.0;
    };

    /** applied: the maqam on when the take starts (the one the singer chose). */
    void prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond,
                  const Detect::Candidate& applied);

    void push (double hz, double confidence);

    const std::vector<Switch>& switches() const { return made; }
    const Detect::Candidate& applied() const { return current; }

    FollowDecision decision;

private:
    SectionFollower follower;
    RestWatch rest;
    Detect::Candidate current;
    std::vector<Switch> made;
    double perSecond = 333.0;
    std::int64_t pushed = 0, perTick = 33;
    std::uint32_t observed = 0;

    void tick();
};
