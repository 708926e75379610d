#pragma once

#include <juce_core/juce_core.h>

class TuneProcessor;

/** Sets the processor to a clean saved state (SavedState) as ONE undo step, as the user would by hand:
    each parameter with a gesture the host sees (maqam, steps, bypasses, root, tuning and the rest, a
    parameter the state does not name completed as a restore completes it), and the step offsets.
    The pitch graph switch, a view, stays as it is. Message thread. */
namespace PresetRecall
{
void apply (TuneProcessor& processor, const juce::XmlElement& cleanState);
}
