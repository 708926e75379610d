/*
 * Creates the TuneEditor and stops message-thread callbacks before the follower member is
 * destroyed.
 */
#include "editor/TunePlugin.h"

#include "editor/TuneEditor.h"

TunePlugin::~TunePlugin()
{
    stopMessageThreadCallbacks(); // before the follower goes
}

juce::AudioProcessorEditor* TunePlugin::createEditor()
{
    return new TuneEditor (*this);
}
