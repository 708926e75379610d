#include "core/TuneProcessor.h"

// The host's program list is the preset list (PresetPrograms): program n recalls preset n.

int TuneProcessor::getNumPrograms()
{
    return juce::jmax (1, presets.hostCount());
}

int TuneProcessor::getCurrentProgram()
{
    return presets.current();
}

void TuneProcessor::setCurrentProgram (int index)
{
    presets.request (index);
}

const juce::String TuneProcessor::getProgramName (int index)
{
    const auto entry = presets.library.entry (index);
    return entry ? entry->name : juce::String();
}

void TuneProcessor::changeProgramName (int index, const juce::String& newName)
{
    presets.library.rename (index, newName);
}
