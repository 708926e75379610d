#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <ostream>

/** The whole of mirvane-render behind main(): reads the arguments, checks the files, renders,
    and replaces OUTPUT (and the CSV and plot) only when everything succeeded.
    Returns the exit status: 0 done, 1 failed while rendering or writing, 2 bad arguments or input,
    130 interrupted (when interrupt becomes true). */
namespace RenderCommand
{
inline constexpr int exitOk = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitBadInput = 2;
inline constexpr int exitInterrupted = 130;

struct Environment
{
    std::ostream& out;
    std::ostream& err;
    bool showProgress = false;                    ///< stderr is a terminal
    const std::atomic<bool>* interrupt = nullptr; ///< set asynchronously to stop the render
    /** Called just before the first file is created (until then an interrupt may end the process at
        once: there is nothing to remove). */
    void (*writingStarts)() = nullptr;
};

int run (const juce::StringArray& args, const Environment& env);
} // namespace RenderCommand
