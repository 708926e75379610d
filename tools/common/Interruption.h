#pragma once

#include <atomic>

/** Ctrl+C (SIGINT) and SIGTERM for a command-line tool: they end it at any stage with status 130 and
    no partial output. Until writing starts, the tool has nothing to clean up and may be waiting in a
    read (a FIFO without a writer, a slow device), so the signal ends the process at once with a short
    message. Once writing has started, the signal only raises flag(): the writing loop stops at its
    next chunk and removes its temporary files. */
namespace Interruption
{
/** Installs the handlers; toolName starts the message ("mirvane-render: interrupted"). */
void install (const char* toolName);

/** From now on an interrupt only raises flag(). */
void writingStarts();

const std::atomic<bool>& flag();

inline constexpr int exitStatus = 130;
} // namespace Interruption
