/*
 * Tests how catalogue entries are named for display in English and Arabic, and how a set of scale
 * steps is matched back to entries. The helpers turn an English catalogue name into its index and
 * an index into its step mask, which the second test feeds to naming and sharingSteps. naming
 * keeps the stored choice when its steps match, otherwise picks the simplest matching entry;
 * sharingSteps fills a caller-sized array with matches in catalogue order while returning the full
 * count.
 */
#include "core/MaqamNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Throws rather than passing -1 on, so a misspelt case name stops the test instead of indexing
// kMaqamat out of range.
int entry (const char* nameEn)
{
    const int index = maqamIndexOf (nameEn);
    if (index < 0)
        throw std::runtime_error ("no maqam " + std::string (nameEn));
    return index;
}

// The index must already be valid; entry guarantees that for every caller here.
std::uint32_t stepsOf (int index)
{
    return stepMask (kMaqamat[(size_t) index]);
}
} // namespace

TEST (MaqamNames, ShownNamesDropTheFamilyOnlyWhereMusiciansDo)
{
    struct Case
    {
        const char* nameEn;
        const char* shownEn;
        const char* shownAr;
    };
    // The family is dropped only for these derived names; the last four rows keep the full name in
    // both languages.
    const Case cases[] = {
        {"Rast Suznak", "Suznak", "سوزناك"},
        {"Rast Nayruz", "Nayruz", "نيروز"},
        {"Rast Yakah", "Yakah", "يكاه"},
        {"Sikah Huzam", "Huzam", "هزام"},
        {"Sikah Iraq", "Iraq", "عراق"},
        {"Bayati Husseini", "Husseini", "حسيني"},
        {"Bayati Muhayyar", "Muhayyar", "محيّر"},
        {"Bayati Shuri", "Shuri", "شوري"},
        // Kept whole: the family's own entries and the names said with their family.
        {"Rast", "Rast", "راست"},
        {"Hijazkar Kurd", "Hijazkar Kurd", "حجاز كار كرد"},
        {"Sikah Mustaar", "Sikah Mustaar", "سيكاه مستعار"},
        {"Bayati Sikah", "Bayati Sikah", "بياتي سيكاه"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (MaqamNames::shown (entry (c.nameEn), true), juce::String (c.shownEn)) << c.nameEn;
        EXPECT_EQ (MaqamNames::shown (entry (c.nameEn), false), juce::String::fromUTF8 (c.shownAr))
            << c.nameEn;
    }
    // Indices below zero or at the catalogue size give an empty name rather than failing.
    EXPECT_EQ (MaqamNames::shown (-1, true), "");
    EXPECT_EQ (MaqamNames::shown ((int) kMaqamat.size(), false), "");

    // No two entries are shown with the same name.
    for (int a = 0; a < (int) kMaqamat.size(); ++a)
        for (int b = a + 1; b < (int) kMaqamat.size(); ++b)
            for (const bool english : {true, false})
                EXPECT_NE (MaqamNames::shown (a, english), MaqamNames::shown (b, english)) << a << " " << b;
}

TEST (MaqamNames, StepsAreNamedByTheStoredChoiceElseTheSimplestEntry)
{
    struct Case
    {
        const char* stored;
        const char* steps;
        const char* named; ///< "" for none
        std::vector<const char*> sharing;
    };
    const Case cases[] = {
        {"Sikah", "Hijazkar Kurd", "Kurd", {"Kurd", "Hijazkar Kurd"}},         // the family's own entry first
        {"Hijazkar Kurd", "Kurd", "Hijazkar Kurd", {"Kurd", "Hijazkar Kurd"}}, // the stored choice matches
        {"Sikah", "Rahat al-Arwah", "Sikah Huzam", {"Sikah Huzam", "Rahat al-Arwah"}}, // "Huzam": one word
        {"Saba", "Suzidil", "Hijazkar", {"Hijazkar", "Shahnaz", "Suzidil", "Shadd Araban"}},
        {"Rast", "Rast Yakah", "Rast Nayruz", {"Rast Nayruz", "Rast Yakah"}}, // equals: catalogue order
        {"Sikah", "Sikah", "Sikah", {"Sikah"}},
    };
    for (const auto& c : cases)
    {
        const auto mask = stepsOf (entry (c.steps));
        EXPECT_EQ (MaqamNames::naming (entry (c.stored), mask), entry (c.named)) << c.steps;
        // Eight slots hold every match listed in these cases, the largest being four.
        int found[8] = {};
        const int n = MaqamNames::sharingSteps (mask, found, 8);
        ASSERT_EQ (n, (int) c.sharing.size()) << c.steps;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ (found[i], entry (c.sharing[(size_t) i])) << c.steps << " #" << i;
    }

    // Steps no entry has: none; a stored choice out of range is no choice.
    EXPECT_EQ (MaqamNames::naming (entry ("Rast"), 0x5u), -1);
    // A stored index of 500 lies beyond the catalogue, so it counts as no choice and naming falls
    // back to the simplest entry with Kurd's steps, Kurd itself.
    EXPECT_EQ (MaqamNames::naming (500, stepsOf (entry ("Kurd"))), entry ("Kurd"));
    int one = -7;
    // With room for one, only the first match is written into one, but the return still counts
    // both entries sharing Ajam's steps.
    EXPECT_EQ (MaqamNames::sharingSteps (stepsOf (entry ("Ajam")), &one, 1), 2); // Ajam, Ajam Ushayran
    EXPECT_EQ (one, entry ("Ajam"));
}
