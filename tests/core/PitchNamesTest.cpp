#include "core/PitchNames.h"
#include "core/Maqamat.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (PitchNames, SemitonesQuarterTonesAndOctaveEdges)
{
    struct Case
    {
        int quarterTonesFromC4;
        const char* shortName; // with octave
        const char* longName;
        const char* arabicClass;    // traditional name of the class, or the short form
        const char* arabicRegister; // the pitch's own traditional name where it has one
        int semitoneClass;
    };
    const Case cases[] = {
        {0, "C4", "C", "راست", "راست", 0},
        {2, "C#4", "C sharp", "زركلاه", "زركلاه", 1},
        {3, "D-4", "D half-flat", "تيك زركلاه", "تيك زركلاه", 2},
        {7, "E-4", "E half-flat", "سيكاه", "سيكاه", 4},
        {8, "E4", "E", "بوسليك", "بوسليك", 4},
        {9, "E+4", "E half-sharp", "E½♯", "E½♯", 4}, // between E and F: the E is raised
        {11, "F+4", "F half-sharp", "نيم حجاز", "نيم حجاز", 5},
        {14, "G4", "G", "نوا", "نوا", 7},
        {21, "B-4", "B half-flat", "أوج", "أوج", 11},
        {22, "B4", "B", "ماهور", "ماهور", 11},
        // Octave edges: the quarter tone below C is B half-sharp, in B's octave, not C's.
        {23, "B+4", "B half-sharp", "B½♯", "B½♯", 11},
        {24, "C5", "C", "راست", "كردان", 0},
        {-1, "B+3", "B half-sharp", "B½♯", "B½♯", 11},
        {-2, "B3", "B", "ماهور", "كوشت", 11},
        {-3, "B-3", "B half-flat", "أوج", "عراق", 11},
        {-10, "G3", "G", "نوا", "يكاه", 7},
        {-24, "C3", "C", "راست", "راست", 0},
        {31, "E-5", "E half-flat", "سيكاه", "بزرك", 4},
        {-35, "G-2", "G half-flat", "تيك حجاز", "تيك حجاز", 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.quarterTonesFromC4);
        EXPECT_EQ (PitchNames::english (c.quarterTonesFromC4, true), c.shortName);
        EXPECT_EQ (PitchNames::english (c.quarterTonesFromC4, false) +
                       juce::String (PitchNames::spell (c.quarterTonesFromC4).octave),
                   c.shortName);
        EXPECT_EQ (PitchNames::englishLong (c.quarterTonesFromC4), c.longName);
        EXPECT_EQ (PitchNames::arabic (c.quarterTonesFromC4, false), juce::String::fromUTF8 (c.arabicClass));
        EXPECT_EQ (PitchNames::arabic (c.quarterTonesFromC4, true),
                   juce::String::fromUTF8 (c.arabicRegister));
        EXPECT_EQ (PitchNames::namedSemitoneClass (c.quarterTonesFromC4), c.semitoneClass);
    }
    EXPECT_EQ (PitchNames::english (7, false, true), juce::String::fromUTF8 ("E½♭"));
    EXPECT_EQ (PitchNames::english (11, true, true), juce::String::fromUTF8 ("F½♯4"));
    EXPECT_EQ (PitchNames::english (6, true, true), "D#4");
    EXPECT_TRUE (PitchNames::english (PitchNames::none, true).isEmpty());
    EXPECT_TRUE (PitchNames::arabic (PitchNames::none, true).isEmpty());
}

TEST (PitchNames, AFrequencyIsNamedInItsTonicsFrameWhateverTheOctave)
{
    const double e4At440 = 440.0 * std::pow (2.0, -5.0 / 12.0);
    auto above = [] (double hz, double cents) { return hz * std::pow (2.0, cents / 1200.0); };
    struct Case
    {
        const char* what;
        double hz, tonicHz;
        int root;
        const char* name;
    };
    const Case cases[] = {
        // Sikah on E: its tonic, the step 50 cents below the root, is E half-flat of the root's octave.
        {"Sikah's tonic below the root", above (e4At440, -50.0), e4At440, 4, "E-4"},
        {"the same an octave up", above (e4At440, 1150.0), e4At440, 4, "E-5"},
        // A half-flat is A half-flat at 220 Hz and at 440 Hz alike.
        {"A half-flat near 220 Hz", above (220.0, -50.0), e4At440, 4, "A-3"},
        {"A half-flat near 440 Hz", above (440.0, -50.0), e4At440, 4, "A-4"},
        // At A4 = 415 Hz, the steps above the root keep their names.
        {"root A at 415 Hz", 415.0, 415.0, 9, "A4"},
        {"a step above it", above (415.0, 150.0), 415.0, 9, "B-4"},
        {"20 cents off a step rounds to it", above (e4At440, 320.0), e4At440, 4, "G4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (PitchNames::english (PitchNames::quarterTonesOf (c.hz, c.tonicHz, c.root), true), c.name)
            << c.what;
    EXPECT_EQ (PitchNames::quarterTonesOf (0.0, 440.0, 9), PitchNames::none);
    EXPECT_EQ (PitchNames::quarterTonesOf (std::nan (""), 440.0, 9), PitchNames::none);
}

// Each maqam's semitone steps as its notation spells them: flats where a sharp would use a letter twice
// (and where both serve, the flat); naturals and quarter tones as ever.
TEST (PitchNames, ScaleSpellingFollowsTheMaqam)
{
    struct Case
    {
        const char* maqam;
        int root;
        const char* names; // the steps that are on, upward from the root
    };
    const Case cases[] = {
        {"Ajam", 10, "Bb C D Eb F G A"},     {"Kurd", 2, "D Eb F G A Bb C"},
        {"Hijaz", 2, "D Eb F# G A Bb B- C"}, {"Nahawand", 0, "C D Eb F G Ab Bb B"},
        {"Rast", 0, "C D E- F G A Bb B-"},   {"Saba", 2, "D E- F Gb A Bb C Db"},
        {"Bayati", 2, "D E- F G A Bb C"},    {"Hijazkar", 0, "C Db E F G Ab B"},
    };
    for (const auto& c : cases)
    {
        const auto pattern = stepPattern (kMaqamat[(size_t) maqamIndexOf (c.maqam)]);
        const PitchNames::ScaleSpelling spelling (c.root,
                                                  stepMask (kMaqamat[(size_t) maqamIndexOf (c.maqam)]));
        juce::StringArray names;
        for (int k = 0; k < 24; ++k)
            if (pattern[(size_t) k])
                names.add (spelling.english (PitchNames::stepPitch (c.root, k), false));
        EXPECT_EQ (names.joinIntoString (" "), c.names) << c.maqam;
    }
    const PitchNames::ScaleSpelling ajam (10, 1u);
    EXPECT_EQ (ajam.englishLong (20), "B flat");
    EXPECT_EQ (ajam.english (20, true, true), juce::String::fromUTF8 ("B\xe2\x99\xad"
                                                                      "4"));
    EXPECT_EQ (PitchNames::ScaleSpelling().english (20, false), "A#"); // no scale: as ever
}
