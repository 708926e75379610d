#pragma once

#include "RenderOptions.h"

#include "engine/detect/DetectTypes.h"

#include <juce_core/juce_core.h>

#include <vector>

/** --maqam auto: detects the maqam, root and tuning of INPUT and writes them into the options as if
    they had been given (an explicit --root or --tuning still wins; the root's half-flat is switched
    off, before any --set). With --learn-intonation, each sung step's measured intonation becomes its
    offset, before any --offset. A detection whose confidence is below the bar (--min-confidence, by
    default the detector's own uncertainty threshold), or that heard too few pitch classes to name a
    maqam, is refused with the reason: rendering a guess would retune the take to the wrong scale. */
namespace AutoMaqam
{
/** The bar when --min-confidence is not given: where the detector calls a result uncertain. */
double defaultMinConfidence();

struct Choice
{
    juce::String error;       ///< empty on success
    juce::String description; ///< what was chosen, one line for the user
};

Choice apply (RenderOptions& options, const juce::File& input);

/** Why a detection cannot be rendered (uncertain under the bar, or too few pitch classes), or empty. */
juce::String refusal (const Detect::Result& result, double bar);

/** Each sung step's measured intonation as an offset (0.1-cent resolution, within +-50 cents). */
std::vector<RenderOptions::StepOffset> measuredOffsets (const Detect::Candidate& best);
} // namespace AutoMaqam
