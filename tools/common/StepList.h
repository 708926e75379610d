#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** Steps as the tools print them: each by its index above the root and its note, spelled as the
    scale's steps spell it ("2 F, 6 G, 13 B-"), so that a reader need not count quarter tones. */
namespace StepList
{
/** The steps of `listed` (bit k = step k) above rootIndex (0 = C), comma-separated, spelled by the
    steps of scaleMask; "none" when listed is empty. */
juce::String named (int rootIndex, std::uint32_t scaleMask, std::uint32_t listed);
} // namespace StepList
