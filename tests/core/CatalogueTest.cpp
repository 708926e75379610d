/*
 * Checks the maqam catalogue entry by entry against a literal table: names in both languages,
 * family, degrees in cents, the quarter-tone flag and the steps each entry switches on. Order is
 * checked as well as content, since entries are found by position. Further tests check that
 * families form contiguous runs, which entries share a step set, a few special entries, and that a
 * degree at or past the octave wraps onto the low steps. Step sets are compared through onSteps,
 * which turns a pattern into the set of indices that are on.
 */
#include "core/Maqamat.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// One expected catalogue entry; row i of the table below must match kMaqamat[i].
struct CatalogueRow
{
    const char* nameAr;
    const char* nameEn;
    const char* familyEn;
    // Degrees in whole cents; each expected step is its degree divided by 50, so 350 gives step 7
    // and 1050 gives step 21.
    std::vector<int> cents;
    std::vector<int> steps; // the steps the entry switches on
};

// The catalogue as users know it; positions are stored in saved states, so order matters as much as content.
// clang-format off
const std::vector<CatalogueRow> expected = {
    { "راست", "Rast", "Rast", { 0, 200, 350, 500, 700, 900, 1000, 1050 }, { 0, 4, 7, 10, 14, 18, 20, 21 } },
    { "راست سوزناك", "Rast Suznak", "Rast", { 0, 200, 350, 500, 700, 800, 1100 }, { 0, 4, 7, 10, 14, 16, 22 } },
    { "راست ماهور", "Rast Mahur", "Rast", { 0, 200, 350, 500, 700, 900, 1100 }, { 0, 4, 7, 10, 14, 18, 22 } },
    { "راست نيروز", "Rast Nayruz", "Rast", { 0, 200, 350, 500, 700, 850, 1000 }, { 0, 4, 7, 10, 14, 17, 20 } },
    { "راست يكاه", "Rast Yakah", "Rast", { 0, 200, 350, 500, 700, 850, 1000 }, { 0, 4, 7, 10, 14, 17, 20 } },
    { "راست سازكار", "Rast Sazkar", "Rast", { 0, 200, 300, 350, 500, 700, 900, 1050 }, { 0, 4, 6, 7, 10, 14, 18, 21 } },
    { "راست سوزدلارا", "Rast Suzdalara", "Rast", { 0, 200, 350, 500, 700, 900, 1000 }, { 0, 4, 7, 10, 14, 18, 20 } },
    { "راست دلنشين", "Rast Dalanshin", "Rast", { 0, 200, 350, 500, 700, 900, 1000, 1050 }, { 0, 4, 7, 10, 14, 18, 20, 21 } },
    { "راست كردان", "Rast Kirdan", "Rast", { 0, 200, 350, 500, 700, 900, 1000, 1050 }, { 0, 4, 7, 10, 14, 18, 20, 21 } },
    { "بياتي", "Bayati", "Bayati", { 0, 150, 300, 500, 700, 800, 1000 }, { 0, 3, 6, 10, 14, 16, 20 } },
    { "بياتي حسيني", "Bayati Husseini", "Bayati", { 0, 150, 300, 500, 700, 850, 1000 }, { 0, 3, 6, 10, 14, 17, 20 } },
    { "بياتي محيّر", "Bayati Muhayyar", "Bayati", { 0, 150, 300, 500, 700, 850, 1000 }, { 0, 3, 6, 10, 14, 17, 20 } },
    { "بياتي شوري", "Bayati Shuri", "Bayati", { 0, 150, 300, 500, 600, 900, 1000 }, { 0, 3, 6, 10, 12, 18, 20 } },
    { "بياتي نهفت", "Bayati Nahafat", "Bayati", { 0, 150, 300, 500, 700, 900, 1000 }, { 0, 3, 6, 10, 14, 18, 20 } },
    { "بياتين", "Bayaten", "Bayati", { 0, 150, 300, 500, 650, 800, 1000 }, { 0, 3, 6, 10, 13, 16, 20 } },
    { "بياتي مع حسيني", "Bayati + Husseini", "Bayati", { 0, 150, 300, 500, 700, 800, 850, 1000 }, { 0, 3, 6, 10, 14, 16, 17, 20 } },
    { "بياتي سيكاه", "Bayati Sikah", "Bayati", { 0, 200, 400, 550, 700, 900, 1050 }, { 0, 4, 8, 11, 14, 18, 21 } },
    { "صبا", "Saba", "Saba", { 0, 150, 300, 400, 700, 800, 1000, 1100 }, { 0, 3, 6, 8, 14, 16, 20, 22 } },
    { "صبا زمزم", "Saba Zamzam", "Saba", { 0, 100, 300, 400, 700, 800, 1000, 1100 }, { 0, 2, 6, 8, 14, 16, 20, 22 } },
    { "حجاز", "Hijaz", "Hijaz", { 0, 100, 400, 500, 700, 800, 850, 1000 }, { 0, 2, 8, 10, 14, 16, 17, 20 } },
    { "حجاز عجم", "Hijaz Ajam", "Hijaz", { 0, 100, 400, 500, 700, 800, 1000 }, { 0, 2, 8, 10, 14, 16, 20 } },
    { "حجاز كار", "Hijazkar", "Hijaz", { 0, 100, 400, 500, 700, 800, 1100 }, { 0, 2, 8, 10, 14, 16, 22 } },
    { "حجاز كار كرد", "Hijazkar Kurd", "Hijaz", { 0, 100, 300, 500, 700, 800, 1000 }, { 0, 2, 6, 10, 14, 16, 20 } },
    { "حجاز زنجران", "Hijaz Zanjaran", "Hijaz", { 0, 100, 400, 500, 700, 900, 1000 }, { 0, 2, 8, 10, 14, 18, 20 } },
    { "حجاز تركي", "Hijaz Turki", "Hijaz", { 0, 100, 350, 500, 700, 800, 1000 }, { 0, 2, 7, 10, 14, 16, 20 } },
    { "حجاز كردي", "Hijaz Kurdi", "Hijaz", { 0, 150, 350, 500, 700, 800, 1000 }, { 0, 3, 7, 10, 14, 16, 20 } },
    { "شهناز", "Shahnaz", "Hijaz", { 0, 100, 400, 500, 700, 800, 1100 }, { 0, 2, 8, 10, 14, 16, 22 } },
    { "شد عربان", "Shadd Araban", "Hijaz", { 0, 100, 400, 500, 700, 800, 1100 }, { 0, 2, 8, 10, 14, 16, 22 } },
    { "سوزدل", "Suzidil", "Hijaz", { 0, 100, 400, 500, 700, 800, 1100 }, { 0, 2, 8, 10, 14, 16, 22 } },
    { "كرد", "Kurd", "Kurd", { 0, 100, 300, 500, 700, 800, 1000 }, { 0, 2, 6, 10, 14, 16, 20 } },
    { "كرد لامي", "Kurd Lami", "Kurd", { 0, 100, 300, 500, 600, 800, 1000 }, { 0, 2, 6, 10, 12, 16, 20 } },
    { "نهاوند", "Nahawand", "Nahawand", { 0, 200, 300, 500, 700, 800, 1000, 1100 }, { 0, 4, 6, 10, 14, 16, 20, 22 } },
    { "نهاوند فرحفزا", "Nahawand Farahfaza", "Nahawand", { 0, 200, 300, 500, 700, 800, 1000, 1100 }, { 0, 4, 6, 10, 14, 16, 20, 22 } },
    { "نهاوند مرصّع", "Nahawand Murassa", "Nahawand", { 0, 200, 300, 500, 600, 900, 1000 }, { 0, 4, 6, 10, 12, 18, 20 } },
    { "عشاق مصري", "Ushaq Masri", "Nahawand", { 0, 200, 300, 500, 700, 850, 1000 }, { 0, 4, 6, 10, 14, 17, 20 } },
    { "نوا أثر", "Nawa Athar", "Nawa Athar", { 0, 200, 300, 600, 700, 800, 1100 }, { 0, 4, 6, 12, 14, 16, 22 } },
    { "نكريز", "Nikriz", "Nawa Athar", { 0, 200, 300, 600, 700, 900, 1000 }, { 0, 4, 6, 12, 14, 18, 20 } },
    { "أثر كرد", "Athar Kurd", "Nawa Athar", { 0, 100, 300, 600, 700, 800, 1100 }, { 0, 2, 6, 12, 14, 16, 22 } },
    { "عجم", "Ajam", "Ajam", { 0, 200, 400, 500, 700, 900, 1100 }, { 0, 4, 8, 10, 14, 18, 22 } },
    { "عجم عشيران", "Ajam Ushayran", "Ajam", { 0, 200, 400, 500, 700, 900, 1100 }, { 0, 4, 8, 10, 14, 18, 22 } },
    { "عجم شوق أفزا", "Ajam Shawq Afza", "Ajam", { 0, 200, 400, 500, 700, 800, 1100 }, { 0, 4, 8, 10, 14, 16, 22 } },
    { "عجم جهاركاه", "Ajam Jiharkah", "Ajam", { 0, 200, 400, 500, 700, 900, 1050 }, { 0, 4, 8, 10, 14, 18, 21 } },
    { "سيكاه", "Sikah", "Sikah", { 100, 300, 500, 650, 800, 1000, 1150 }, { 2, 6, 10, 13, 16, 20, 23 } },
    { "سيكاه هزام", "Sikah Huzam", "Sikah", { 100, 300, 400, 700, 800, 1000, 1150 }, { 2, 6, 8, 14, 16, 20, 23 } },
    { "راحة الأرواح", "Rahat al-Arwah", "Sikah", { 100, 300, 400, 700, 800, 1000, 1150 }, { 2, 6, 8, 14, 16, 20, 23 } },
    { "سيكاه عراق", "Sikah Iraq", "Sikah", { 100, 300, 450, 600, 800, 1000, 1150 }, { 2, 6, 9, 12, 16, 20, 23 } },
    { "أوج", "Awj", "Sikah", { 100, 300, 450, 600, 800, 1000, 1150 }, { 2, 6, 9, 12, 16, 20, 23 } },
    { "سيكاه بستنكار", "Sikah Bastanikar", "Sikah", { 100, 300, 450, 600, 700, 1000, 1100, 1150 }, { 2, 6, 9, 12, 14, 20, 22, 23 } },
    { "سيكاه مستعار", "Sikah Mustaar", "Sikah", { 200, 300, 500, 600, 800, 1000, 1150 }, { 4, 6, 10, 12, 16, 20, 23 } },
    { "سيكاه أوشار", "Sikah Awshar", "Sikah", { 100, 300, 500, 600, 800, 1000, 1150 }, { 2, 6, 10, 12, 16, 20, 23 } },
    { "سيكاه بلدي", "Sikah Baladi", "Sikah", { 100, 300, 450, 650, 800, 1000, 1150 }, { 2, 6, 9, 13, 16, 20, 23 } },
    { "حجاز يمني", "Hijaz Yemeni", "Yemeni", { 0, 150, 400, 500, 700, 800, 1000 }, { 0, 3, 8, 10, 14, 16, 20 } },
    { "حجاز كار يمني", "Hijazkar Yemeni", "Yemeni", { 0, 150, 400, 500, 700, 800, 1100 }, { 0, 3, 8, 10, 14, 16, 22 } },
    { "حجاز يمني (قفلة راست)", "Hijaz Yemeni (Rast ending)", "Yemeni", { 0, 150, 400, 500, 700, 850, 1000 }, { 0, 3, 8, 10, 14, 17, 20 } },
    { "حجاز يمني قديم", "Hijaz Yemeni (old)", "Yemeni", { 0, 150, 400, 500, 700, 850, 1000, 1150 }, { 0, 3, 8, 10, 14, 17, 20, 23 } },
    { "كروماتيك", "Chromatic", "Other", { 0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100 }, { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22 } },
};
// clang-format on

struct FamilyRun
{
    // Inclusive range of catalogue indices that belong to one family.
    int first, last;
    const char* ar;
    const char* en;
};

// One row per family, in catalogue order; the runs touch end to start and together cover indices 0
// to 55, the whole table.
const std::vector<FamilyRun> families = {
    {0, 8, "راست", "Rast"},
    {9, 16, "بياتي", "Bayati"},
    {17, 18, "صبا", "Saba"},
    {19, 28, "حجاز", "Hijaz"},
    {29, 30, "كرد", "Kurd"},
    {31, 34, "نهاوند", "Nahawand"},
    {35, 37, "نوا أثر", "Nawa Athar"},
    {38, 41, "عجم", "Ajam"},
    {42, 50, "سيكاه", "Sikah"},
    {51, 54, "يمني", "Yemeni"},
    {55, 55, "أخرى", "Other"},
};

// Turns a step pattern into the set of indices whose flag is true, so a failed comparison prints
// the differing steps by number.
std::set<int> onSteps (const StepPattern& p)
{
    std::set<int> s;
    for (int k = 0; k < kNumSteps; ++k)
        if (p[(size_t) k])
            s.insert (k);
    return s;
}
} // namespace

// Row by row against the expected table: a reordered catalogue fails here even when every entry is
// still present.
TEST (Catalogue, EveryEntryInOrderWithNamesDegreesAndSteps)
{
    // ASSERT rather than EXPECT: a size mismatch stops the test before the loop indexes kMaqamat
    // past its end.
    ASSERT_EQ (kMaqamat.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Tags every failure below with the entry's index and English name.
        SCOPED_TRACE ("entry " + std::to_string (i) + " " + expected[i].nameEn);
        const auto& m = kMaqamat[i];
        EXPECT_STREQ (m.nameAr, expected[i].nameAr);
        EXPECT_STREQ (m.nameEn, expected[i].nameEn);
        EXPECT_STREQ (m.familyEn, expected[i].familyEn);

        std::vector<int> cents;
        // The cast truncates toward zero, so only the whole-cent part is compared: a stored 349.9
        // would read as 349.
        for (double c : m.cents)
            cents.push_back ((int) c);
        EXPECT_EQ (cents, expected[i].cents);

        bool quarter = false;
        // An entry has quarter tones exactly when some degree is not a multiple of 100, as Rast's
        // 350 is (350 % 100 = 50); Kurd, all multiples of 100, must report none.
        for (int c : expected[i].cents)
            quarter = quarter || c % 100 != 0;
        EXPECT_EQ (m.hasQuarterTones, quarter);

        // Compared as sets, so the order of steps in the row does not matter, only which ones are
        // on.
        const auto steps = onSteps (stepPattern (m));
        EXPECT_EQ (steps, std::set<int> (expected[i].steps.begin(), expected[i].steps.end()));
    }
}

TEST (Catalogue, FamiliesAreContiguousRunsInBothLanguages)
{
    // Each index inside a run must carry that run's family name in both Arabic and English.
    for (const auto& f : families)
        for (int i = f.first; i <= f.last; ++i)
        {
            EXPECT_STREQ (kMaqamat[(size_t) i].familyAr, f.ar) << "entry " << i;
            EXPECT_STREQ (kMaqamat[(size_t) i].familyEn, f.en) << "entry " << i;
        }

    // Exactly eleven runs: no family name comes back after another one started.
    int runs = 0;
    // A run starts at entry 0 and wherever the English family differs from the entry before it;
    // one family split into two stretches would count twelve.
    for (size_t i = 0; i < kMaqamat.size(); ++i)
        if (i == 0 || std::string (kMaqamat[i].familyEn) != kMaqamat[i - 1].familyEn)
            ++runs;
    EXPECT_EQ (runs, 11);
}

TEST (Catalogue, EntriesThatShareOneStepSet)
{
    // Indices of entries that switch on identical steps, such as 0, 7 and 8 (Rast, Rast Dalanshin
    // and Rast Kirdan, all on steps 0, 4, 7, 10, 14, 18, 20, 21).
    const std::vector<std::vector<int>> groups = {{0, 7, 8}, {3, 4},   {10, 11}, {21, 26, 27, 28}, {22, 29},
                                                  {31, 32},  {38, 39}, {43, 44}, {45, 46}};
    // Every pair of entries has the same step set exactly when the pair lies in one group.
    for (size_t a = 0; a < kMaqamat.size(); ++a)
        for (size_t b = a + 1; b < kMaqamat.size(); ++b)
        {
            // True when both a and b appear in one and the same group.
            bool sameGroup = false;
            for (const auto& g : groups)
                sameGroup = sameGroup || (std::find (g.begin(), g.end(), (int) a) != g.end() &&
                                          std::find (g.begin(), g.end(), (int) b) != g.end());
            // Checked both ways: an equal pair outside any group fails, and so does a group whose
            // members differ.
            EXPECT_EQ (stepPattern (kMaqamat[a]) == stepPattern (kMaqamat[b]), sameGroup)
                << kMaqamat[a].nameEn << " vs " << kMaqamat[b].nameEn;
        }
}

TEST (Catalogue, SpecialEntries)
{
    // Entry 42, the first of the Sikah run, is the catalogue's default.
    EXPECT_EQ (defaultMaqamIndex(), 42);
    // Checked by name too, so a shifted table cannot leave 42 pointing at another entry.
    EXPECT_STREQ (kMaqamat[42].nameEn, "Sikah");

    // The Sikah family sits on its own tonic: none of it uses step 0.
    for (int i = 42; i <= 50; ++i)
        EXPECT_FALSE (stepPattern (kMaqamat[(size_t) i])[0]) << kMaqamat[(size_t) i].nameEn;

    // Chromatic is every semitone and no quarter tone.
    const auto chromatic = stepPattern (kMaqamat[55]);
    // Chromatic's twelve degrees 0, 100, ... 1100 land on the even steps 0, 2, ... 22; every odd
    // step must be off.
    for (int k = 0; k < kNumSteps; ++k)
        EXPECT_EQ (chromatic[(size_t) k], k % 2 == 0) << "step " << k;

    // Adjacent quarter-tone steps may both be on.
    EXPECT_TRUE (stepPattern (kMaqamat[5])[6] && stepPattern (kMaqamat[5])[7]);
    // Rast's 1000 and 1050 cents are steps 20 and 21, fifty cents apart, just as Rast Sazkar's 300
    // and 350 are steps 6 and 7.
    EXPECT_TRUE (stepPattern (kMaqamat[0])[20] && stepPattern (kMaqamat[0])[21]);
}

TEST (Catalogue, StepOfAnOctaveWrapsToTheRoot)
{
    // A degree at 1200 cents is 24 steps of 50, which wraps to step 0; 1250 likewise wraps to step
    // 1.
    const Maqam octave{"", "", "", "", {1200.0, 1250.0}, true};
    EXPECT_EQ (onSteps (stepPattern (octave)), (std::set<int>{0, 1}));
}
