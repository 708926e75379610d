#pragma once

#include "engine/detect/DetectTypes.h"

class TuneProcessor;

/** The maqam as the parameters set it. Message thread only. */
namespace MaqamSetting
{
/** The steps that are on, the root and the tuning, stated as a detection candidate (entries: the
    maqam box's entry; no confidence, no intonation). */
Detect::Candidate current (TuneProcessor& processor);

/** Sets a detected candidate: writes maqam, the 24 steps, root, tuning (and clears the root's
    half-flat) as one gesture for the host, and as one undo step; withIntonation also sets the step
    offsets to the candidate's measured intonation (in the same step). False when the candidate names
    no catalogue entry. */
bool apply (TuneProcessor& processor, const Detect::Candidate& candidate, bool withIntonation);
} // namespace MaqamSetting
