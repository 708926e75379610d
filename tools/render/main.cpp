/*
 * Entry point of the render tool. It decodes the arguments and checks the working folder, then
 * hands them to RenderCommand::run, whose result becomes the exit code.
 */
#include "ArgumentText.h"
#include "Interruption.h"
#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    // The parameter tree and its notifications need the message manager, as in any host.
    juce::ScopedJuceInitialiser_GUI juceInit;
    Interruption::install ("mirvane-render");

    juce::String error;
    const auto args = ArgumentText::decode ({argv + 1, argv + argc}, error);
    // Bad arguments or an unusable working folder stop here, before any render starts.
    if (!args || !ArgumentText::workingFolderIsText (error))
    {
        std::cerr << "mirvane-render: " << error << std::endl;
        return RenderCommand::exitBadInput;
    }

    // The flag records whether stderr is a terminal.
    RenderCommand::Environment env{std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &Interruption::flag()};
    env.writingStarts = Interruption::writingStarts;
    return RenderCommand::run (*args, env);
}
