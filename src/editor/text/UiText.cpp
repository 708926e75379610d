/*
 * Looks up interface texts by key in the editor table and returns the English or Arabic column
 * according to UiLang, optionally prepared for drawing by ArabicText. problems() checks the editor
 * and wrapper tables together for missing, doubled or misplaced texts and returns one line per
 * fault.
 */
#include "editor/text/UiText.h"

#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/UiLang.h"

namespace UiText
{
bool arabic()
{
    return !UiLang::english();
}

juce::String get (const char* key, bool english)
{
    // Linear search where the first matching row wins; only the editor table is searched, so
    // wrapper texts cannot be fetched through get().
    for (const auto& e : editorTable())
        if (std::strcmp (e.key, key) == 0)
            return juce::String::fromUTF8 (english ? e.english : e.arabic);
    jassertfalse; // a key the table does not have
    return key;
}

juce::String get (const char* key)
{
    return get (key, !arabic());
}

juce::String shown (const char* key)
{
    return ArabicText::forDisplay (get (key));
}

juce::Font tooltipFont()
{
    return editorFont (13.5f);
}

juce::String shownWrapped (const char* key, const juce::Font& font, float maxWidth)
{
    return wrappedForDisplay (get (key), font, maxWidth);
}

juce::String wrappedForDisplay (const juce::String& text, const juce::Font& font, float maxWidth)
{
    // Left-to-right text is broken well by whatever draws it (TuneLNF's tooltips, labels).
    return ArabicText::hasRightToLeft (text) ? ArabicText::wrappedForDisplay (text, font, maxWidth) : text;
}

juce::StringArray problems()
{
    juce::StringArray faults, keys;
    // One key list spans both tables, so a key used in each table is also reported as twice.
    for (const auto* table : {&editorTable(), &wrapperTable()})
        for (const auto& e : *table)
        {
            const juce::String key (e.key);
            if (key.isEmpty())
                faults.add ("a row without a key");
            if (keys.contains (key))
                faults.add (key + ": twice");
            keys.add (key);
            if (juce::String::fromUTF8 (e.english).trim().isEmpty())
                faults.add (key + ": no English");
            // Whitespace-only texts count as missing. An Arabic text with Latin words such as MIDI
            // or A/B passes because it also holds right-to-left letters.
            const auto ar = juce::String::fromUTF8 (e.arabic);
            if (ar.trim().isEmpty())
                faults.add (key + ": no Arabic");
            // An Arabic text with letters holds Arabic ones (the language button names English in Latin).
            else if (!ArabicText::hasRightToLeft (ar) &&
                     ar.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") &&
                     ar != "English")
                faults.add (key + ": Arabic text has no Arabic letters");
        }
    // Wrapper rows are matched by their English text, so their key and English column must be
    // identical.
    for (const auto& e : wrapperTable())
        if (juce::String (e.key) != juce::String::fromUTF8 (e.english))
            faults.add (juce::String (e.key) + ": a framework text must be its own key");
    return faults;
}
} // namespace UiText
