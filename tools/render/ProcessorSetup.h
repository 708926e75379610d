#pragma once

#include "RenderOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TuneProcessor;

/** Puts a processor's parameters where a command line asks, through the same calls a host or the
    editor would make (normalised values, notifying the host). */
namespace ProcessorSetup
{
/** Loads a saved-state file into the processor. Accepts the binary blob the app saves, or the
    same XML as plain text. Fails (with a message) when the file is unreadable or not a state. */
juce::Result loadStateFile (TuneProcessor& processor, const juce::File& file);

/** Applies, in this order: the state file, the maqam, the named options, then every --set.
    Fails on the first unknown parameter ID or out-of-range value, naming it. */
juce::Result apply (TuneProcessor& processor, const RenderOptions& options);

/** What the editor does when a maqam is picked: writes "maqam" and switches s0..s23 to exactly the
    entry's steps; the bypass toggles and the root stay as they are. */
void selectMaqam (TuneProcessor& processor, int maqamIndex);

/** Sets one parameter from text in its own units: a float within its range, a switch as 0/1,
    on/off or true/false, a choice as its position or its item text (a maqam also by English name,
    a root also by flat name). */
juce::Result setParameter (TuneProcessor& processor, const juce::String& id, const juce::String& valueText);

/** The 24 step toggles and 24 bypass toggles as the processor's parameters hold them now. */
void readSteps (TuneProcessor& processor, bool steps[24], bool bypass[24]);
} // namespace ProcessorSetup
