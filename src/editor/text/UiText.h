#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Every text the interface shows, in English and Arabic: one reviewed table (UiTextTable.cpp).
    Adding a text is one line there: {"key", "English", "Arabic"}. Nothing the editor draws is
    written anywhere else; the language is UiLang's. */
namespace UiText
{
/** One row of the table. Texts are UTF-8, stored (logical) order. */
struct Entry
{
    const char* key;
    const char* english;
    const char* arabic;
};

/** The editor's texts, looked up by key. */
const std::vector<Entry>& editorTable();

/** Texts of JUCE's own standalone window and audio settings, looked up by their English text (the
    key is the English text, as the framework's translation mechanism wants). */
const std::vector<Entry>& wrapperTable();

/** The text for key in the interface language, stored form. An unknown key asserts and comes back
    as the key itself, so that a missing entry shows up on screen and in tests. */
juce::String get (const char* key);

/** The text for key in a given language, stored form (for texts built ahead, such as the graph's). */
juce::String get (const char* key, bool english);

/** get(), prepared for drawing (shaped and in visual order in Arabic). */
juce::String shown (const char* key);

/** The font of the editor's tooltips, and their widest line (TuneLNF draws them as they come). */
juce::Font tooltipFont();
constexpr float tooltipMaxWidth = 380.0f;

/** shown() for a tooltip or any text of several lines: broken into lines no wider than maxWidth in font
    on the logical text, then each line shaped alone (ArabicText::linesForDisplay). JUCE 7 would break
    the shaped text, which puts the end of an Arabic sentence on its first line. */
juce::String shownWrapped (const char* key, const juce::Font& font = tooltipFont(),
                           float maxWidth = tooltipMaxWidth);

/** The same for a text composed of table texts and names (stored form). */
juce::String wrappedForDisplay (const juce::String& text, const juce::Font& font = tooltipFont(),
                                float maxWidth = tooltipMaxWidth);

/** True when the interface language is Arabic (UiLang). */
bool arabic();

/** Empty when every row has a unique key and both languages; else one line per fault. */
juce::StringArray problems();
} // namespace UiText
