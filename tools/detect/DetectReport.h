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

/** A number for JSON, rounded to a few decimals (JSON prints the shortest form of it). */
juce::var rounded (double value, int decimals);

/** Every entry sharing the candidate's step set: [{"en": ..., "ar": ...}, ...]. */
juce::var namesJson (const Detect::Candidate& c);

/** One line saying why the best candidate is only a guess (its confidence is below minConfidence, or
    too few of its degrees were sung to name a maqam), or empty when it is not. */
juce::String warning (const Detect::Result& result, double minConfidence);

/** The JSON object (built as a juce::var, written by juce::JSON): the best candidate's fields,
    "candidates" with the runners-up, "uncertain" and "missing_steps". */
juce::String json (const Detect::Result& result, int top, double analysedSeconds, double minConfidence);

/** The same object, to add fields to before writing it. */
juce::var jsonObject (const Detect::Result& result, int top, double analysedSeconds, double minConfidence);
} // namespace DetectReport
