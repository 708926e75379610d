#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

/** --maqam auto: detects the maqam, root and tuning of INPUT and writes them into the options as if
    they had been given (an explicit --root or --tuning still wins; the root's half-flat is switched
    off, before any --set). With --learn-intonation, each sung step's measured intonation becomes its
    offset, before any --offset. */
namespace AutoMaqam
{
struct Choice
{
    juce::String error;       ///< empty on success
    juce::String description; ///< what was chosen, one line for the user
};

Choice apply (RenderOptions& options, const juce::File& input);
} // namespace AutoMaqam
