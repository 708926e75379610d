#pragma once

#include "Renderer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <string>
#include <vector>

/** A Standard MIDI File read for --midi-targets: the channel messages of all its tracks (notes, bends,
    controllers, program changes), each at the input sample where it sounds, in time order. Read by the
    framework's MIDI file reader, after checks that name what is wrong with a damaged file: a header or
    a track whose stated length runs past the end of the file (truncated), bytes after the last track, a
    meta event whose stated length runs past its track, a time division of 0. */
namespace MidiTargetsFile
{
/** Larger files are refused unread beyond this (a MIDI file of targets is a few kilobytes). */
inline constexpr size_t maxBytes = 16 * 1024 * 1024;

struct Result
{
    std::vector<TimedMidi> events; ///< in time order; events at the same sample keep the file's order
    juce::String error;            ///< empty when the file was read
};

/** Reads a file, at most maxBytes. */
Result read (const juce::File& file, double sampleRate);

/** The same, from the file's bytes. */
Result fromBytes (const std::string& bytes, double sampleRate);
} // namespace MidiTargetsFile
