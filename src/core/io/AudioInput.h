#pragma once

#include "core/io/InputEndSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The one way both tools (mirvane-render, mirvane-detect, and --maqam auto) open and read INPUT, with
    every guard: checks before a sample is read (open), and while reading, the check that the reader
    is not making up samples its file cannot hold (farShort). */
namespace AudioInput
{
inline constexpr double minSampleRate = 8000.0, maxSampleRate = 192000.0;

struct Opened
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    const InputEndSignal* end = nullptr; ///< watches the reader's stream (owned by the reader)
    juce::String error;                  ///< why INPUT cannot be read; empty when reader is set
};

/** The file opened through a watched stream by the format its extension names, refused with a message
    about INPUT when it is a folder, missing or unreadable, no audio this program reads, or a layout
    no reader can read (ReadableAudio), or its sample rate lies outside 8000..192000 Hz. */
Opened open (juce::AudioFormatManager& formats, const juce::File& file);

/** Empty while the samples handed out so far can come from the file. Otherwise the refusal: the reader
    ran dry or handed out more than the bytes it read can encode (beyond lookAhead samples, a decoder's
    read-ahead), more than lookAhead samples before the length its header claims. */
juce::String farShort (const InputEndSignal& end, long long handedOut, long long claimed, double sampleRate,
                       long long lookAhead);
} // namespace AudioInput
