#pragma once

#include "core/tuning/StepOffsets.h"

#include <juce_core/juce_core.h>

/** The offsets in the saved state: one OFFSETS child of the root, holding a STEP (index, cents) per step
    whose offset is not 0, in index order; no child at all when every offset is 0. */
namespace OffsetsState
{
inline constexpr const char* tag = "OFFSETS";

/** Adds the OFFSETS child (when some offset is not 0) to a state's root. */
void write (juce::XmlElement& root, const StepOffsets::Set& offsets);

/** The offsets a state's root describes: no OFFSETS child means all 0. An index that is not an integer
    0..23, a repeated index (the first usable STEP counts) or cents that are not a finite number are ignored;
   finite cents are clamped to -50..+50 at 0.1-cent resolution. */
StepOffsets::Set read (const juce::XmlElement& root);

/** Removes every OFFSETS child, so that the rest can become the parameter tree. */
void strip (juce::XmlElement& root);
} // namespace OffsetsState
