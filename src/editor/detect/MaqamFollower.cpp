/*
 * Runs Follow on its own: each tick first waits until a switch already written has reached the
 * engine. Then, while Follow and detection are both on, it passes each new recent-section update
 * to FollowDecision. When the decision is due, the tick writes the decision's target through
 * changeScaleAtRest.
 */
#include "editor/detect/MaqamFollower.h"

#include "core/TuneProcessor.h"
#include "editor/detect/MaqamSetting.h"

MaqamFollower::MaqamFollower (TuneProcessor& p)
    : processor (p)
{
}

void MaqamFollower::tick()
{
    auto& detection = processor.liveDetection;
    const double now = detection.recentClockSeconds();
    // While a written switch is still waiting at the processor, no new decision is taken.
    if (switchWaiting)
    {
        if (processor.scaleChangeWaiting())
            return;
        switchWaiting = false;
        decision.switched (now); // the engine has it: the ten seconds count from here
    }

    const auto& recent = detection.recent();
    if (!processor.followOn.load() || !detection.isEnabled())
    {
        // While off, observedUpdate keeps up with the phrase count, so turning Follow on does not
        // treat the last phrase as a new one.
        decision.forget();
        observedUpdate = recent.phrases;
        return;
    }

    const auto applied = FollowDecision::placeOf (MaqamSetting::current (processor));
    // The phrase counter changes once per phrase, so each phrase is observed once.
    if (recent.phrases != observedUpdate)
    {
        observedUpdate = recent.phrases;
        decision.observe (FollowDecision::read (recent), applied);
    }
    // voiceResting and the current place let FollowDecision hold off while the voice sings or when
    // the target is already on.
    if (!decision.due (now, processor.voiceResting.load(), applied))
        return;

    bool written = false;
    processor.changeScaleAtRest ([&]
                                 { written = MaqamSetting::apply (processor, decision.target(), false); });
    if (written)
    {
        switchWaiting = true;
        ++switches;
    }
    else
    {
        // Nothing was written, so the decision is forgotten, as when Follow is off.
        decision.forget();
    }
}
