#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ArabicText
{
/** Prepares a text for drawing. JUCE 7 lays glyphs out left to right, one per character, with no
    shaping, so Arabic would show as isolated letters in reverse order: text that holds right-to-left
    characters is turned into joined presentation forms in visual order (a right-to-left paragraph),
    with ligature fillers removed. Text without such characters, and any text on JUCE 8 (which shapes
    by itself), comes back unchanged. Each line of a multi-line text is reordered on its own, so the
    lines keep their order. Only for drawing: never store or compare the result. */
juce::String forDisplay (const juce::String& text);

/** A text broken into lines no wider than maxWidth in font, each prepared for drawing. The breaks are
    chosen on the logical text (its own line breaks first, then between words), and only then is each
    line reordered: breaking a reordered Arabic text would put a sentence's end on its first line. A word
    wider than maxWidth gets a line of its own. */
juce::StringArray linesForDisplay (const juce::String& text, const juce::Font& font, float maxWidth);

/** linesForDisplay() joined with line breaks, for components that take one string (tooltips, alerts,
    labels). Whatever draws it must not break the lines again (TuneLNF's tooltips do not). */
juce::String wrappedForDisplay (const juce::String& text, const juce::Font& font, float maxWidth);

/** True when the text holds a Hebrew or Arabic character (including presentation forms). */
bool hasRightToLeft (const juce::String& text);
} // namespace ArabicText
