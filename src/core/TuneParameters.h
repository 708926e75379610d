#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Parameter IDs, and the text conversions of the "speed" parameter. */
namespace TuneParameters
{
inline constexpr const char* maqam = "maqam";
inline constexpr const char* root = "root";
inline constexpr const char* amount = "amount";
inline constexpr const char* speed = "speed";
inline constexpr const char* mix = "mix";
inline constexpr const char* tuning = "tuning";
inline constexpr const char* rootHalfFlat = "roothf";
inline constexpr const char* lowLatency = "lowlat";
inline constexpr const char* vibrato = "vibrato";
inline constexpr const char* formant = "formant";
/// share of the voice's movement around each note's centre that the correction keeps, 0..100 %; after the
/// steps, so hosts keep the indices of the others
inline constexpr const char* natural = "natural";
/// notes held on MIDI in are the targets instead of the scale's steps; the last parameter
inline constexpr const char* midiTargets = "miditargets";

/** Every parameter carries this version hint; hosts use it to keep automation stable across versions. */
inline constexpr int versionHint = 1;

/** "s0".."s23": step k is an allowed target. */
juce::String degreeId (int step);

/** "b0".."b23": notes that snap to step k pass uncorrected. */
juce::String bypassId (int step);

/** The retune time shown for a "speed" value: "4 ms" for 90, "0 ms" for 100, "400 ms" for 0. */
juce::String speedToText (float value);

/** The "speed" value for a typed retune time in ms: "4 ms" gives 90, anything from 400 up gives 0. */
float textToSpeed (const juce::String& text);
} // namespace TuneParameters
