#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** Named tunings: a few built-in presets whose definition is mathematical (and stated in their text),
    then the user's .scl files in the library folder, by name. */
namespace TuningLibrary
{
struct Entry
{
    std::string idName; ///< stable name: the preset's key or the file's name without ".scl"
    bool builtIn = false;
    juce::File file;  ///< for the user's entries
    std::string text; ///< for the presets: their .scl text
};

/** <user application data>/Mirvane/Tunings (~/.config/Mirvane/Tunings on Linux). */
juce::File folder();

/** The built-in presets: "grid" (every step at its place, 24 equal divisions) and "commas53" (every
    step moved to the nearest of 53 equal divisions of the octave). */
std::vector<Entry> presets();

/** The presets, then the .scl files of the folder sorted by name (none when the folder is missing). */
std::vector<Entry> entries();

/** The text of the preset "commas53" or "grid"; empty for other names. */
std::string presetText (const std::string& idName);
} // namespace TuningLibrary
