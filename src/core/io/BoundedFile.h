#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>

/** A whole small file read for a parser (a saved state, a .scl file), never more than its bound.
    A file's stated size is not trusted: a FIFO, a device such as /dev/zero or a growing file states 0
    or less than it holds. So reading stops at the bound plus one byte, and a longer file is refused
    unread beyond that. Opening never waits (a FIFO without a writer would block open() for ever);
    from a pipe or a device, the reader waits at most idleSeconds for each piece of data. */
namespace BoundedFile
{
inline constexpr int idleSeconds = 10;

struct Result
{
    enum class Status
    {
        ok,
        missing,   ///< no such file, or a folder
        tooLarge,  ///< more than maxBytes
        unreadable ///< cannot be opened or read, or no data came from a pipe within idleSeconds
    };
    Status status = Status::unreadable;
    std::string bytes;         ///< the whole file when ok
    long long statedSize = -1; ///< the size a regular file states, for a message; -1 otherwise
};

Result read (const juce::File& file, size_t maxBytes);
} // namespace BoundedFile
