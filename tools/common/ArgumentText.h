#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

/** The command line as bytes, turned into text only once every argument is known to be UTF-8: names and
    values are read as UTF-8, and a byte that is not (a Latin-1 file name, a cut-short character) would
    otherwise be misread. */
namespace ArgumentText
{
/** The arguments as text, or nullopt with error naming the first argument that is not UTF-8. */
std::optional<juce::StringArray> decode (const std::vector<std::string>& arguments, juce::String& error);

/** False, with error, when the current folder's path (which relative names are resolved against) is not
    UTF-8 or cannot be read. */
bool workingFolderIsText (juce::String& error);
} // namespace ArgumentText
