#include "StepList.h"

#include "core/PitchNames.h"

namespace StepList
{
// For each set bit k from 0 to 23 of listed, adds "k note", where the note is step k's pitch above
// the root, spelled by the scale's spelling. Bits above 23 are ignored, and "none" is returned
// when no step is added.
juce::String named (int rootIndex, std::uint32_t scaleMask, std::uint32_t listed)
{
    const PitchNames::ScaleSpelling spelling (rootIndex, scaleMask);
    juce::StringArray steps;
    for (int k = 0; k < 24; ++k)
        if ((listed >> k) & 1u)
            steps.add (juce::String (k) + " " +
                       spelling.english (PitchNames::stepPitch (rootIndex, k), false));
    return steps.isEmpty() ? juce::String ("none") : steps.joinIntoString (", ");
}
} // namespace StepList
