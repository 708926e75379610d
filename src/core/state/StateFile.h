#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A saved state read from a file: the framework's binary wrapping, as hosts and the app write it, or
    the same XML as plain text (a preset file, or what a user extracted by hand). Both go through
    SavedState's checks; the file is read no further than a state can be long. */
namespace StateFile
{
struct Result
{
    enum class Status
    {
        ok,
        missing,    ///< no such file, or a folder
        tooLarge,   ///< longer than any state can be
        unreadable, ///< cannot be opened or read
        notAState   ///< read, but not a Mirvane state
    };
    Status status = Status::unreadable;
    std::unique_ptr<juce::XmlElement> state; ///< the clean state (SavedState) when ok
};

Result read (const juce::File& file, const juce::StringArray& parameterIds);
} // namespace StateFile
