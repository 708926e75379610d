#include "TuneProcessor.h"

// Until the program's own editor exists, hosts get the framework's generic one.
juce::AudioProcessorEditor* TuneProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
}
