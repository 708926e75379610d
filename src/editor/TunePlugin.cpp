#include "editor/TunePlugin.h"

#include "editor/TuneEditor.h"

juce::AudioProcessorEditor* TunePlugin::createEditor()
{
    return new TuneEditor (*this);
}
