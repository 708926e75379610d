/*
 * Holds the state shared by install, writingStarts and flag. install builds the message and sets
 * one handler for SIGINT and SIGTERM. Until writingStarts sets deferred, the handler writes the
 * message and exits at once; after that, it only sets interrupted, which flag exposes to the
 * writing loop.
 */
#include "Interruption.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace
{
std::atomic<bool> interrupted{false};
std::atomic<bool> deferred{false};
char message[96] = "interrupted\n";
size_t messageLength = 12;

extern "C" void onInterrupt (int)
{
    if (!deferred.load())
    {
        // Only async-signal-safe calls here: nothing has been written that needs removing.
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, messageLength);
        ::_exit (Interruption::exitStatus);
    }
    interrupted.store (true);
}
} // namespace

void Interruption::install (const char* toolName)
{
    // The name is cut so that ": interrupted\n" (14 bytes) still fits in the 96-byte buffer: a
    // 90-byte name keeps 80 bytes, giving a 94-byte message.
    const auto nameLength = std::min (std::strlen (toolName), sizeof message - 16);
    std::memcpy (message, toolName, nameLength);
    std::memcpy (message + nameLength, ": interrupted\n", 14);
    messageLength = nameLength + 14;

    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    // With SA_RESTART, system calls cut short by a deferred signal resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

void Interruption::writingStarts()
{
    deferred.store (true);
}

const std::atomic<bool>& Interruption::flag()
{
    return interrupted;
}
