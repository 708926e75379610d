/*
 * Spells quarter-tone pitches q, counted from C4 in steps of 50 cents, as letters with
 * quarter-tone alterations and as Arabic degree names. spell() splits q into a class 0..23 and an
 * octave and reads the class's letter and alteration from kClasses. ScaleSpelling decides once,
 * for a root and step mask, which sharp classes to write as flats, and then formats through the
 * same nameOf and longNameOf as the free functions.
 */
#include "core/PitchNames.h"

#include <cmath>

namespace
{
struct ClassSpelling
{
    // spell() adds octaveShift to the octave; every entry of kClasses has 0.
    int letter, alteration, octaveShift;
};

// Quarter-tone classes above C, as spelled: letter (0 = C), alteration in quarter tones.
constexpr ClassSpelling kClasses[24] = {{0, 0, 0}, {0, 1, 0},  {0, 2, 0}, {1, -1, 0}, {1, 0, 0}, {1, 1, 0},
                                        {1, 2, 0}, {2, -1, 0}, {2, 0, 0}, {2, 1, 0},  {3, 0, 0}, {3, 1, 0},
                                        {3, 2, 0}, {4, -1, 0}, {4, 0, 0}, {4, 1, 0},  {4, 2, 0}, {5, -1, 0},
                                        {5, 0, 0}, {5, 1, 0},  {5, 2, 0}, {6, -1, 0}, {6, 0, 0}, {6, 1, 0}};

constexpr const char* kLetters[7] = {"C", "D", "E", "F", "G", "A", "B"};
constexpr int kLetterSemitones[7] = {0, 2, 4, 5, 7, 9, 11};

// Traditional Arabic degree names of the quarter-tone classes, counted in the octave from راست (C4).
// Empty where the tradition has no name of its own.
constexpr const char* kArabicClasses[24] = {
    "راست",   "نيم زركلاه", "زركلاه",  "تيك زركلاه", "دوكاه", "نيم كرد",  "كرد",   "سيكاه",
    "بوسليك", "",           "جهاركاه", "نيم حجاز",   "حجاز",  "تيك حجاز", "نوا",   "نيم حصار",
    "حصار",   "تيك حصار",   "حسيني",   "نيم عجم",    "عجم",   "أوج",      "ماهور", ""};

// Degrees whose name belongs to their register, below راست and from كردان up.
struct RegisterName
{
    int quarterTonesFromC4;
    const char* name;
};
constexpr RegisterName kArabicRegister[] = {
    {-10, "يكاه"}, {-8, "قرار حصار"}, {-6, "عشيران"},  {-4, "عجم عشيران"}, {-3, "عراق"},
    {-2, "كوشت"},  {24, "كردان"},     {26, "شهناز"},   {28, "محير"},       {30, "سنبلة"},
    {31, "بزرك"},  {34, "ماهوران"},   {38, "رمل توتي"}};

// Rounds toward negative infinity for positive b: floorDiv(-1, 24) is (-1 - 23) / 24 = -1, where
// plain division would give 0.
int floorDiv (int a, int b)
{
    return (a >= 0 ? a : a - b + 1) / b;
}
} // namespace

namespace PitchNames
{
Spelling spell (int q)
{
    // The class stays in 0..23 for negative q: q = -3 gives floorDiv -1, class 21, B half-flat in
    // octave 3.
    const int cls = q - 24 * floorDiv (q, 24);
    const auto& c = kClasses[cls];
    return {c.letter, c.alteration, 4 + floorDiv (q, 24) + c.octaveShift};
}

Spelling spellAsFlat (int q)
{
    const auto s = spell (q);
    // Only full sharps move: q = 2 (C#) becomes D flat in the same octave, while half-sharps keep
    // their letter.
    return s.alteration == 2 ? Spelling{s.letter + 1, -2, s.octave} : s; // a sharp is never on B
}

static juce::String nameOf (const Spelling& s, bool withOctave, bool withSigns)
{
    // Indexed by alteration + 2: flat, half-flat, natural, half-sharp, sharp.
    static const char* const ascii[] = {"b", "-", "", "+", "#"};
    static const char* const signs[] = {"\xe2\x99\xad", "\xc2\xbd\xe2\x99\xad", "", "\xc2\xbd\xe2\x99\xaf",
                                        "#"}; // ♭, ½♭, ½♯
    // Letter, then sign, then octave when asked: q = 3 gives "D-4" with ASCII signs.
    juce::String name (kLetters[s.letter]);
    name << juce::String::fromUTF8 ((withSigns ? signs : ascii)[s.alteration + 2]);
    if (withOctave)
        name << s.octave;
    return name;
}

static juce::String longNameOf (const Spelling& s)
{
    // Never carries an octave.
    static const char* const words[] = {" flat", " half-flat", "", " half-sharp", " sharp"};
    return juce::String (kLetters[s.letter]) + words[s.alteration + 2];
}

juce::String english (int q, bool withOctave, bool withSigns)
{
    return q == none ? juce::String() : nameOf (spell (q), withOctave, withSigns);
}

juce::String english (const Spelling& spelling, bool withOctave, bool withSigns)
{
    return nameOf (spelling, withOctave, withSigns);
}

juce::String englishLong (int q)
{
    return q == none ? juce::String() : longNameOf (spell (q));
}

ScaleSpelling::ScaleSpelling (int rootIndex, std::uint32_t stepMask)
{
    // The classes that are on, and which of them are sharps that could be written as flats.
    int classes[24], numClasses = 0, sharps[24], numSharps = 0;
    for (int k = 0; k < 24; ++k)
        if ((stepMask >> k) & 1u)
        {
            // The root is folded into 0..11 first (-1 becomes 11), and the class is the step's
            // pitch taken modulo 24.
            const int c = (stepPitch (((rootIndex % 12) + 12) % 12, k)) % 24;
            classes[numClasses++] = c;
            // Only full sharps are candidates for a flat spelling; every other class keeps its
            // letter.
            if (kClasses[c].alteration == 2)
                sharps[numSharps++] = c;
        }

    // Few enough to try every choice: the fewest letters used twice, then the most flats.
    int bestCost = INT_MAX, bestFlats = -1;
    // Each bit of choice says whether one collected sharp is written as a flat, so every
    // combination is scored.
    for (std::uint32_t choice = 0; choice < (1u << numSharps); ++choice)
    {
        int uses[7] = {};
        std::uint32_t flats = 0;
        for (int i = 0; i < numSharps; ++i)
            if ((choice >> i) & 1u)
                flats |= 1u << sharps[i];
        for (int i = 0; i < numClasses; ++i)
        {
            const int c = classes[i];
            // A sharp written as a flat counts under the next letter, the same move spellAsFlat
            // makes.
            ++uses[((flats >> c) & 1u) ? (kClasses[c].letter + 1) % 7 : kClasses[c].letter];
        }
        int cost = 0;
        for (int u : uses)
            cost += u > 1 ? u - 1 : 0;
        const int numFlats = __builtin_popcount (choice);
        // Lower cost wins, ties go to more flats, and a full tie keeps the earlier choice; with no
        // sharps the one choice, 0, leaves flatClasses empty.
        if (cost < bestCost || (cost == bestCost && numFlats > bestFlats))
        {
            bestCost = cost;
            bestFlats = numFlats;
            flatClasses = flats;
        }
    }
}

Spelling ScaleSpelling::spell (int q) const
{
    // flatClasses is indexed by q's class, so a choice made for one octave holds in every octave.
    return ((flatClasses >> (q - 24 * floorDiv (q, 24))) & 1u) ? spellAsFlat (q) : PitchNames::spell (q);
}

juce::String ScaleSpelling::english (int q, bool withOctave, bool withSigns) const
{
    return q == none ? juce::String() : nameOf (spell (q), withOctave, withSigns);
}

juce::String ScaleSpelling::englishLong (int q) const
{
    return q == none ? juce::String() : longNameOf (spell (q));
}

juce::String arabic (int q, bool inRegister)
{
    if (q == none)
        return {};
    // Register names are matched on exact q only when asked: q = 24 gives its own name, and
    // without inRegister it gets class 0's name.
    if (inRegister)
        for (const auto& r : kArabicRegister)
            if (r.quarterTonesFromC4 == q)
                return juce::String::fromUTF8 (r.name);
    const auto name = juce::String::fromUTF8 (kArabicClasses[q - 24 * floorDiv (q, 24)]);
    // The classes with no Arabic name (9 and 23, E and B half-sharp) fall back to the English name
    // with signs and no octave.
    return name.isNotEmpty() ? name : english (q, false, true);
}

int namedSemitoneClass (int q)
{
    const auto s = spell (q);
    // spell() never gives a full flat, and a quarter tone counts as its letter's own semitone: q =
    // 3 (D half-flat) and q = 5 (D half-sharp) both give 2.
    return (kLetterSemitones[s.letter] + (s.alteration == 2 ? 1 : 0)) % 12;
}

int quarterTonesOf (double hz, double tonicHz, int rootIndex)
{
    // The negated tests also reject NaN, and the finiteness test rejects a ratio that overflows.
    if (!(hz > 0.0) || !(tonicHz > 0.0) || !std::isfinite (hz / tonicHz))
        return none;
    // Rounds to the nearest quarter tone: hz at twice tonicHz adds 24, and a ratio of 2^(1/24),
    // about 1.0293, adds 1.
    return stepPitch (rootIndex, 0) + (int) std::lround (24.0 * std::log2 (hz / tonicHz));
}
} // namespace PitchNames
