#include "ArgumentText.h"
#include "DetectCommand.h"
#include "Interruption.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    // It writes only at the end: an interrupt at any stage ends it at once.
    Interruption::install ("mirvane-detect");

    juce::String error;
    const auto args = ArgumentText::decode ({argv + 1, argv + argc}, error);
    if (!args || !ArgumentText::workingFolderIsText (error))
    {
        std::cerr << "mirvane-detect: " << error << std::endl;
        return DetectCommand::exitBadInput;
    }
    return DetectCommand::run (*args, std::cout, std::cerr);
}
