#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** The whole of mirvane-detect behind main(): reads the arguments, runs a period tracker and the maqam
    detector over INPUT (or the part --start/--length select) and prints the best candidate and its
    runners-up, as text or as one JSON object. Returns the exit status: 0 done, 2 bad arguments or
    input (including too little voiced audio to decide: nothing is guessed). */
namespace DetectCommand
{
inline constexpr int exitOk = 0;
inline constexpr int exitBadInput = 2;

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err);

juce::String helpText();
} // namespace DetectCommand
