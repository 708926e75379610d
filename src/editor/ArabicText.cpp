/*
 * Turns logical-order text into something JUCE can draw. hasRightToLeft scans the code points for
 * right-to-left ranges. forDisplay sends such text, one line at a time, through FriBidi's
 * logical-to-visual conversion on JUCE before 8, and returns it unchanged on 8. linesForDisplay
 * splits paragraphs into words, measures each candidate line through forDisplay, and reorders each
 * line only once it is finished. wrappedForDisplay just joins those lines.
 */
#include "editor/ArabicText.h"

#if JUCE_MAJOR_VERSION < 8
#include <fribidi.h>
#endif

#include <vector>

namespace ArabicText
{
bool hasRightToLeft (const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Each code point is decoded by getAndAdvance before the comparison, and the first hit in
        // any range ends the scan.
        if ((c >= 0x0590 && c <= 0x08ff) || (c >= 0xfb1d && c <= 0xfdff) || (c >= 0xfe70 && c <= 0xfefc))
            return true;
    }
    return false;
}

namespace
{
#if JUCE_MAJOR_VERSION < 8
juce::String shapeLine (const juce::String& text)
{
    std::vector<FriBidiChar> logical;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        logical.push_back ((FriBidiChar) p.getAndAdvance());

    // Sized one past the input and zero-filled; the loop below reads back only logical.size()
    // entries, one per input character.
    std::vector<FriBidiChar> visual (logical.size() + 1, 0);
    // Passed by pointer because FriBidi takes the paragraph direction in and may write the
    // resolved one back; here the paragraph is forced right-to-left.
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    // A zero return means the conversion failed, so the text is drawn as stored.
    if (fribidi_log2vis (logical.data(), (FriBidiStrIndex) logical.size(), &direction, visual.data(), nullptr,
                         nullptr, nullptr) == 0)
        return text;

    // A lam-alef ligature leaves U+FEFF where its second letter was; it has no glyph to draw.
    juce::String shaped;
    // Reserves up to three UTF-8 bytes per character plus the terminator before the appends below.
    shaped.preallocateBytes (logical.size() * 3 + 1);
    for (size_t i = 0; i < logical.size(); ++i)
        if (visual[i] != 0xfeff)
            shaped += juce::String::charToString ((juce::juce_wchar) visual[i]);
    return shaped;
}
#endif
} // namespace

juce::String forDisplay (const juce::String& text)
{
#if JUCE_MAJOR_VERSION >= 8
    return text;
#else
    // An all-Latin text stays as it is: in a right-to-left paragraph its trailing brackets would move.
    if (!hasRightToLeft (text))
        return text;
    // A single line skips the split and the join.
    if (!text.containsChar ('\n'))
        return shapeLine (text);
    juce::StringArray lines;
    lines.addLines (text);
    for (auto& line : lines)
        line = hasRightToLeft (line) ? shapeLine (line) : line;
    return lines.joinIntoString ("\n");
#endif
}

juce::StringArray linesForDisplay (const juce::String& text, const juce::Font& font, float maxWidth)
{
    juce::StringArray paragraphs, lines;
    paragraphs.addLines (text);
    for (const auto& paragraph : paragraphs)
    {
        juce::StringArray words;
        words.addTokens (paragraph, " ", "");
        words.removeEmptyStrings();
        juce::String line;
        for (const auto& word : words)
        {
            const auto longer = line.isEmpty() ? word : line + " " + word;
            // The first word of a line is always taken, even when it is too wide on its own, so
            // every line holds at least one word. The width is measured on the shaped form because
            // that is what will be drawn.
            if (line.isNotEmpty() && font.getStringWidthFloat (forDisplay (longer)) > maxWidth)
            {
                lines.add (forDisplay (line));
                line = word;
            }
            else
                line = longer;
        }
        lines.add (forDisplay (line)); // an empty paragraph stays an empty line
    }
    return lines;
}

juce::String wrappedForDisplay (const juce::String& text, const juce::Font& font, float maxWidth)
{
    return linesForDisplay (text, font, maxWidth).joinIntoString ("\n");
}
} // namespace ArabicText
