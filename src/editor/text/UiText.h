#pragma once

#include <juce_core/juce_core.h>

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

/** shown() for a tooltip. JUCE 7 wraps lines left to right over the shaped (visual-order) text, which
    would put the end of an Arabic sentence on its first line: Arabic is broken into lines of about
    maxChars here, each shaped alone. */
juce::String shownWrapped (const char* key, int maxChars = 48);

/** True when the interface language is Arabic (UiLang). */
bool arabic();

/** Empty when every row has a unique key and both languages; else one line per fault. */
juce::StringArray problems();
} // namespace UiText
