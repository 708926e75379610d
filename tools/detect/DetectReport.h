#pragma once

#include "engine/detect/DetectTypes.h"

#include <juce_core/juce_core.h>

/** How mirvane-detect prints a result: readable text (English and Arabic names, the tonic as a note
    name with a half-flat mark where it has one) or one JSON object. */
namespace DetectReport
{
/** The tonic's note name under the candidate's root and tuning, e.g. "D" or "E half-flat". */
juce::String tonicName (const Detect::Candidate& c);

juce::String text (const Detect::Result& result, int top);

/** The JSON object: the best candidate's fields, and "candidates" with the runners-up. */
juce::String json (const Detect::Result& result, int top, double analysedSeconds);
} // namespace DetectReport
