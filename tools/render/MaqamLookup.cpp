/*
 * Turns what a user types into a catalogue position, and suggests near names when nothing matches.
 * find tries a short number, then each kMaqamat entry's folded English name or exact Arabic name,
 * then the names MaqamNames::shown gives. nearestNames scores every entry by editDistance and
 * keeps only close ones. foldName is applied to both the typed text and the English names, so they
 * are compared in the same folded form; Arabic names are compared after trimming only.
 */
#include "MaqamLookup.h"

#include "core/MaqamNames.h"
#include "core/Maqamat.h"
#include "core/text/NumberText.h"

#include <algorithm>
#include <vector>

namespace
{
/** Lower case without the characters people drop or add when typing a transliterated name. */
juce::String foldName (const juce::String& text)
{
    // Characters are dropped rather than replaced, so "Rast-Suznak", "rast suznak" and
    // "Rast_Suznak" all fold to "rastsuznak".
    juce::String out;
    for (auto c : text.trim().toLowerCase())
        if (!juce::CharacterFunctions::isWhitespace (c) && c != '-' && c != '_' && c != '\'' && c != '.')
            out += c;
    return out;
}
} // namespace

int MaqamLookup::editDistance (const juce::String& a, const juce::String& b)
{
    // Copying the characters into arrays gives random access by code point, which the table below
    // needs.
    std::vector<juce::juce_wchar> x, y;
    for (auto c : a)
        x.push_back (c);
    for (auto c : b)
        y.push_back (c);

    // Only two rows of the table are kept: prev is row i-1, cur is row i. Row 0 is the cost of
    // building b's first j characters from nothing.
    std::vector<int> prev (y.size() + 1), cur (y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j)
        prev[j] = (int) j;
    for (size_t i = 1; i <= x.size(); ++i)
    {
        cur[0] = (int) i;
        for (size_t j = 1; j <= y.size(); ++j)
            cur[j] = std::min ({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (x[i - 1] == y[j - 1] ? 0 : 1)});
        // After the swap the finished row is in prev, which is why the result is read from prev,
        // including when a is empty.
        std::swap (prev, cur);
    }
    return prev[y.size()];
}

std::optional<int> MaqamLookup::find (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;

    // All-digit text is only ever a position, never a name; "007" gives 7, while four or more
    // digits are refused.
    if (trimmed.containsOnly ("0123456789"))
    {
        const auto index = (int) NumberText::toInteger (trimmed.toStdString()).value_or (-1);
        if (trimmed.length() <= 3 && index >= 0 && index < (int) kMaqamat.size())
            return index;
        return std::nullopt;
    }

    // Folded once here; the loops fold each catalogue name as they go.
    const auto folded = foldName (trimmed);
    for (int i = 0; i < (int) kMaqamat.size(); ++i)
        if (foldName (juce::String::fromUTF8 (kMaqamat[(size_t) i].nameEn)) == folded ||
            juce::String::fromUTF8 (kMaqamat[(size_t) i].nameAr) == trimmed)
            return i;
    // The names musicians say, as the editor shows them ("Suznak" for Rast Suznak).
    for (int i = 0; i < (int) kMaqamat.size(); ++i)
        if (foldName (MaqamNames::shown (i, true)) == folded || MaqamNames::shown (i, false) == trimmed)
            return i;
    return std::nullopt;
}

juce::StringArray MaqamLookup::nearestNames (const juce::String& text, int maxCount)
{
    const auto folded = foldName (text);
    if (folded.isEmpty())
        return {};

    struct Scored
    {
        int distance;
        int index;
    };
    std::vector<Scored> scored;
    for (int i = 0; i < (int) kMaqamat.size(); ++i)
    {
        const auto en = foldName (juce::String::fromUTF8 (kMaqamat[(size_t) i].nameEn));
        const auto ar = juce::String::fromUTF8 (kMaqamat[(size_t) i].nameAr);
        // The Arabic name is compared unfolded, against the trimmed text.
        int d = std::min (editDistance (folded, en), editDistance (text.trim(), ar));
        // A fragment of a longer name ("zamzam") is a good hint even though the distance is large.
        if (folded.length() >= 3 && en.contains (folded))
            d = std::min (d, 1);
        // Allow about one typo in three letters: further than that the suggestion is noise.
        if (d <= std::max (2, folded.length() / 3))
            scored.push_back ({d, i});
    }
    // stable_sort keeps catalogue order among names at the same distance.
    std::stable_sort (scored.begin(), scored.end(),
                      [] (const Scored& a, const Scored& b) { return a.distance < b.distance; });

    juce::StringArray names;
    for (const auto& s : scored)
    {
        if (names.size() >= maxCount)
            break;
        names.add (juce::String::fromUTF8 (kMaqamat[(size_t) s.index].nameEn));
    }
    return names;
}
