#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

/** Which of the 24 steps are on and which are bypassed, as the parameters s0..s23 and b0..b23 say: the
    one reader of those switches for the processor, the editor and the tools. A switch is on above 0.5;
    a missing parameter counts as off. */
struct StepMasks
{
    static constexpr int numSteps = 24;

    std::uint32_t on = 0;     ///< bit k = step k is a target
    std::uint32_t bypass = 0; ///< bit k = notes that snap to step k pass uncorrected

    /** From raw values fetched once (the audio thread never looks a parameter up by ID). */
    static StepMasks read (const std::atomic<float>* const* onValues,
                           const std::atomic<float>* const* bypassValues) noexcept;

    /** From the tree, by ID: the message thread and the tools. */
    static StepMasks read (const juce::AudioProcessorValueTreeState& tree);

    bool isOn (int step) const noexcept { return ((on >> step) & 1u) != 0; }
    bool isBypassed (int step) const noexcept { return ((bypass >> step) & 1u) != 0; }
};
