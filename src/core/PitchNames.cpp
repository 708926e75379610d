#include "core/PitchNames.h"

#include <cmath>

namespace
{
struct ClassSpelling
{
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
    "راست",  "نيم زيركولاه", "زيركولاه", "تيك زيركولاه", "دوكاه",    "نيم كرد", "كرد",
    "سيكاه", "بوسليك",       "",         "جهاركاه",      "نيم حجاز", "حجاز",    "تيك حجاز",
    "نوا",   "نيم حصار",     "حصار",     "تيك حصار",     "حسيني",    "نيم عجم", "عجم",
    "أوج",   "ماهور",        ""};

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

int floorDiv (int a, int b)
{
    return (a >= 0 ? a : a - b + 1) / b;
}
} // namespace

namespace PitchNames
{
Spelling spell (int q)
{
    const int cls = q - 24 * floorDiv (q, 24);
    const auto& c = kClasses[cls];
    return {c.letter, c.alteration, 4 + floorDiv (q, 24) + c.octaveShift};
}

juce::String english (int q, bool withOctave, bool withSigns)
{
    if (q == none)
        return {};
    const auto s = spell (q);
    static const char* const ascii[] = {"-", "", "+", "#"};
    static const char* const signs[] = {"\xc2\xbd\xe2\x99\xad", "", "\xc2\xbd\xe2\x99\xaf", "#"}; // ½♭, ½♯
    juce::String name (kLetters[s.letter]);
    name << juce::String::fromUTF8 ((withSigns ? signs : ascii)[s.alteration + 1]);
    if (withOctave)
        name << s.octave;
    return name;
}

juce::String englishLong (int q)
{
    if (q == none)
        return {};
    const auto s = spell (q);
    static const char* const words[] = {" half-flat", "", " half-sharp", " sharp"};
    return juce::String (kLetters[s.letter]) + words[s.alteration + 1];
}

juce::String arabic (int q, bool inRegister)
{
    if (q == none)
        return {};
    if (inRegister)
        for (const auto& r : kArabicRegister)
            if (r.quarterTonesFromC4 == q)
                return juce::String::fromUTF8 (r.name);
    const auto name = juce::String::fromUTF8 (kArabicClasses[q - 24 * floorDiv (q, 24)]);
    return name.isNotEmpty() ? name : english (q, false, true);
}

int namedSemitoneClass (int q)
{
    const auto s = spell (q);
    return (kLetterSemitones[s.letter] + (s.alteration == 2 ? 1 : 0)) % 12;
}

int quarterTonesOf (double hz, double tonicHz, int rootIndex)
{
    if (!(hz > 0.0) || !(tonicHz > 0.0) || !std::isfinite (hz / tonicHz))
        return none;
    return stepPitch (rootIndex, 0) + (int) std::lround (24.0 * std::log2 (hz / tonicHz));
}
} // namespace PitchNames
