/*
 * Packs the 24 step switches into two bit masks. The tree overload looks each switch up by ID,
 * then hands the raw values to the pointer overload, which the audio thread calls with values
 * fetched once.
 */
#include "core/StepMasks.h"

#include "core/TuneParameters.h"

namespace
{
bool switchedOn (const std::atomic<float>* value) noexcept
{
    // A null pointer (a missing parameter) counts as off, and 0.5 splits a switch's 0 from its 1.
    return value != nullptr && value->load() > 0.5f;
}
} // namespace

StepMasks StepMasks::read (const std::atomic<float>* const* onValues,
                           const std::atomic<float>* const* bypassValues) noexcept
{
    StepMasks masks;
    for (int k = 0; k < numSteps; ++k)
    {
        if (switchedOn (onValues[k]))
            masks.on |= 1u << k;
        if (switchedOn (bypassValues[k]))
            masks.bypass |= 1u << k;
    }
    return masks;
}

StepMasks StepMasks::read (const juce::AudioProcessorValueTreeState& tree)
{
    const std::atomic<float>* onValues[numSteps];
    const std::atomic<float>* bypassValues[numSteps];
    for (int k = 0; k < numSteps; ++k)
    {
        onValues[k] = tree.getRawParameterValue (TuneParameters::degreeId (k));
        bypassValues[k] = tree.getRawParameterValue (TuneParameters::bypassId (k));
    }
    return read (onValues, bypassValues);
}
