#include "ArgumentText.h"
#include "RenderCommand.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <unistd.h>

namespace
{
std::atomic<bool> interrupted{false};

extern "C" void onInterrupt (int)
{
    // Only a flag: the render loop stops at its next chunk and removes the temporary files.
    interrupted.store (true);
}
} // namespace

int main (int argc, char** argv)
{
    // The parameter tree and its notifications need the message manager, as in any host.
    juce::ScopedJuceInitialiser_GUI juceInit;

    std::signal (SIGINT, onInterrupt);
    std::signal (SIGTERM, onInterrupt);

    juce::String error;
    const auto args = ArgumentText::decode ({argv + 1, argv + argc}, error);
    if (!args || !ArgumentText::workingFolderIsText (error))
    {
        std::cerr << "mirvane-render: " << error << std::endl;
        return RenderCommand::exitBadInput;
    }

    const RenderCommand::Environment env{std::cout, std::cerr, isatty (STDERR_FILENO) != 0, &interrupted};
    return RenderCommand::run (*args, env);
}
