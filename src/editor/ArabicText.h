#pragma once

#include <juce_core/juce_core.h>

namespace ArabicText
{
/** Prepares a text for drawing. JUCE 7 lays glyphs out left to right, one per character, with no
    shaping, so Arabic would show as isolated letters in reverse order: text that holds right-to-left
    characters is turned into joined presentation forms in visual order (a right-to-left paragraph),
    with ligature fillers removed. Text without such characters, and any text on JUCE 8 (which shapes
    by itself), comes back unchanged. Only for drawing: never store or compare the result. */
juce::String forDisplay (const juce::String& text);

/** True when the text holds a Hebrew or Arabic character (including presentation forms). */
bool hasRightToLeft (const juce::String& text);
} // namespace ArabicText
