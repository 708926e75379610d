#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/timeline/MaqamTimeline.h"

#include <juce_core/juce_core.h>

/** Runs a period tracker and the maqam detector over an audio file (or the part from startSeconds,
    lengthSeconds long; lengthSeconds <= 0 reads to the end), streaming: memory does not grow with
    the file's length. Shared by mirvane-detect and mirvane-render --maqam auto. With a timeline, it
    hears the same analyses and is finished with the whole take's result (the timeline keeps them: its
    memory grows with the length). */
namespace DetectFile
{
struct Outcome
{
    juce::String error;    ///< empty when the detection proposed something
    Detect::Result result; ///< at least one candidate when error is empty
    double analysedSeconds = 0.0;
};

Outcome run (const juce::File& file, double startSeconds = 0.0, double lengthSeconds = 0.0,
             MaqamTimeline* timeline = nullptr);
} // namespace DetectFile
