/*
 * Answers naming questions by linear scans of kMaqamat: shown() trims the family prefix for the
 * listed entries, matches() compares step masks, sharingSteps() collects and ranks every entry
 * with a mask, and naming() keeps the stored index before falling back to the top-ranked match.
 */
#include "core/MaqamNames.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <type_traits>

namespace MaqamNames
{
namespace
{
// The entries musicians name by their second word alone.
constexpr const char* kWithoutFamily[] = {"Rast Suznak",     "Rast Nayruz", "Rast Yakah",
                                          "Sikah Huzam",     "Sikah Iraq",  "Bayati Husseini",
                                          "Bayati Muhayyar", "Bayati Shuri"};

bool dropsFamily (const Maqam& m)
{
    // Compared with the English name only, so the Arabic name is trimmed under the same rule.
    for (const char* name : kWithoutFamily)
        if (std::strcmp (m.nameEn, name) == 0)
            return true;
    return false;
}

bool validIndex (int index)
{
    return index >= 0 && index < (int) kMaqamat.size();
}

/** Smaller is simpler: the family's own entry, then fewer words. */
int simplicity (int index)
{
    const auto& m = kMaqamat[(size_t) index];
    // Scores 0 for the family's own entry, else one more than the words of the English shown name:
    // "Rast Suznak" is shown as "Suznak" and scores 2.
    if (std::strcmp (m.nameEn, m.familyEn) == 0)
        return 0;
    return 1 + juce::StringArray::fromTokens (shown (index, true), " ", "").size();
}
} // namespace

juce::String shown (int index, bool english)
{
    if (!validIndex (index))
        return {};
    const auto& m = kMaqamat[(size_t) index];
    const auto name = juce::String::fromUTF8 (english ? m.nameEn : m.nameAr);
    const auto family = juce::String::fromUTF8 (english ? m.familyEn : m.familyAr) + " ";
    // Trimmed only when the name really starts with the family and a space; otherwise the full
    // name is kept.
    return dropsFamily (m) && name.startsWith (family) ? name.substring (family.length()) : name;
}

bool matches (int index, std::uint32_t stepMask)
{
    if (!validIndex (index))
        return false;
    return ::stepMask (kMaqamat[(size_t) index]) == stepMask;
}

int sharingSteps (std::uint32_t stepMask, int* out, int capacity)
{
    int found[64];
    static_assert (std::tuple_size_v<std::decay_t<decltype (kMaqamat)>> <= 64);
    int n = 0;
    for (int i = 0; i < (int) kMaqamat.size(); ++i)
        if (matches (i, stepMask))
            found[n++] = i;
    // Stable, so entries of equal simplicity keep the catalogue's order.
    std::stable_sort (found, found + n, [] (int a, int b) { return simplicity (a) < simplicity (b); });
    // A negative capacity writes nothing; the return is still every match, which can exceed what
    // was written.
    std::copy (found, found + std::min (n, std::max (0, capacity)), out);
    return n;
}

int naming (int storedIndex, std::uint32_t stepMask)
{
    if (matches (storedIndex, stepMask))
        return storedIndex;
    int simplest = -1;
    // Capacity 1 writes only the simplest match; with no match simplest stays -1.
    return sharingSteps (stepMask, &simplest, 1) > 0 ? simplest : -1;
}
} // namespace MaqamNames
