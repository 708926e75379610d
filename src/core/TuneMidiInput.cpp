#include "core/TuneProcessor.h"

// MIDI in, on the audio thread: every event updates the channels' state (notes held, bends, bend
// ranges) whether or not "MIDI Targets" is on, so that notes already held count the moment it is
// switched on; program changes and bank selects go to the presets, which recall on the message thread.

void TuneProcessor::handOverNoteTargets()
{
    const bool on = midiTargetsParam->load() > 0.5f;
    shifter.setNoteTargets (on ? &midiChannels : nullptr, finiteOr (tuningParam, 440.0f));
}

void TuneProcessor::takeMidiEvent (const juce::uint8* bytes, int size) noexcept
{
    midiChannels.take (bytes, size);
    presets.handleMidi (bytes, size);
}
