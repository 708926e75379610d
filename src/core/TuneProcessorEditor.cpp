/*
 * Creates the processor's editor, a TuneEditor the caller then owns.
 */
#include "TuneEditor.h"
#include "TuneProcessor.h"

juce::AudioProcessorEditor* TuneProcessor::createEditor()
{
    return new TuneEditor (*this);
}
