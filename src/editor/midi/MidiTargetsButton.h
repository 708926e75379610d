#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The header's "MIDI Targets" switch: the host parameter of the same name (held MIDI notes become the only
    targets). Bound to the parameter, so a host, a preset or an undo moves it too; each click is one undo
    step. */
class MidiTargetsButton : public juce::TextButton
{
public:
    explicit MidiTargetsButton (juce::AudioProcessorValueTreeState& tree);

    /** The text and the tooltip in the interface language. */
    void applyLanguage();

private:
    juce::AudioProcessorValueTreeState::ButtonAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiTargetsButton)
};
