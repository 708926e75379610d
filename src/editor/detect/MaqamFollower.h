#pragma once

#include "engine/follow/FollowDecision.h"

#include <cstdint>

class TuneProcessor;

/** Follow, as the processor runs it by itself, editor open or not. Each tick (the processor's message
    thread, ten times a second while audio runs) reads the section the recent phrases are in and asks
    FollowDecision; a due switch writes that section's maqam as one undo step, the
    same as Apply (MaqamSetting::apply, without the offsets), through changeScaleAtRest, so the engine
    takes it at a rest. The next decision waits until the engine has it. Message thread only. */
class MaqamFollower
{
public:
    explicit MaqamFollower (TuneProcessor& processor);

    void tick();

    FollowDecision decision;
    /** Switches written so far. */
    int switches = 0;

private:
    TuneProcessor& processor;
    std::uint32_t observedUpdate = 0; // the recent section updates once per phrase
    bool switchWaiting = false;
};
