#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Finds catalogue entries by what a user types on a command line. */
namespace MaqamLookup
{
/** The position of the entry named by text: its position (0..55), its English name (case, spaces,
    hyphens and apostrophes ignored) or its Arabic name. */
std::optional<int> find (const juce::String& text);

/** Up to maxCount English names closest to text by edit distance, closest first; only names close
    enough to be a plausible misspelling (or that contain the text) are offered. */
juce::StringArray nearestNames (const juce::String& text, int maxCount = 3);

/** Edit distance between two strings, counted in Unicode code points. */
int editDistance (const juce::String& a, const juce::String& b);
} // namespace MaqamLookup
