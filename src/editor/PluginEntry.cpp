#include "editor/TunePlugin.h"

// The factory the framework's wrappers call to create the plug-in; the caller owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TunePlugin();
}
