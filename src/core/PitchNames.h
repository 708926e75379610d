#pragma once

#include <juce_core/juce_core.h>

#include <climits>
#include <cstdint>

/** The one way the program names a pitch of the quarter-tone grid: the meter's note box, the step
    strip, the renderer's CSV and its plot all call this.

    A pitch is counted in quarter tones above C4 (0 = C4, 2 = C#4, 7 = E half-flat 4, 24 = C5).
    Semitones keep their sharp names (C#, D#, F#, G#, A#). A quarter tone is named after the natural
    note it lowers or raises: "E half-flat" (E-, or E½♭ with signs) lies 50 cents below E, "F half-sharp"
    (F+, F½♯) 50 cents above F. Between E and F, and between B and C, both naturals are 50 cents away;
    there the note below is raised (E+, B+), so that a name never takes the octave number of the next
    C. Files and terminals get the ASCII form; the editor draws the signs (no font it uses has a single
    quarter-tone sign). */
namespace PitchNames
{
/** No pitch: the readouts hold this before the first voiced block. */
inline constexpr int none = INT_MIN;

/** How a pitch is spelled: a natural (0 = C .. 6 = B), its alteration in quarter tones (-2 flat,
    -1 half-flat, 0 natural, +1 half-sharp, +2 sharp) and the octave of the natural. */
struct Spelling
{
    int letter = 0;
    int alteration = 0;
    int octave = 4;
};

Spelling spell (int quarterTonesFromC4);

/** A semitone spelled as the flat of the natural above it (A# as Bb, in A's octave: never Cb for B);
    any other pitch as spell() spells it. */
Spelling spellAsFlat (int quarterTonesFromC4);

/** Quarter tones above C4 of step `step` (0..23) above a root (0 = C .. 11 = B, in octave 4). */
constexpr int stepPitch (int rootIndex, int step)
{
    return 2 * rootIndex + step;
}

/** Short English name: "C", "C#", "E-", "F+"; with the octave "C#4", "E-4", "B+4". withSigns writes
    the quarter tones with a half and the flat or sharp sign, for drawing: "E½♭", "F½♯". */
juce::String english (int quarterTonesFromC4, bool withOctave, bool withSigns = false);

/** The short English name of a spelling: "Bb", "E-", "F+4"; withSigns "B♭", "E½♭", "F½♯". */
juce::String english (const Spelling& spelling, bool withOctave, bool withSigns = false);

/** Long English name for readers: "E half-flat", "F half-sharp", "C sharp", "A". */
juce::String englishLong (int quarterTonesFromC4);

/** The Arabic name of the degree: the traditional name of the pitch class (راست، دوكاه، سيكاه ...,
    counted in the octave from C4), or the short English form with signs where the tradition names
    none. With
    inRegister, the traditional name of the very pitch where it has its own (يكاه for G3, كردان for
    C5, محير for D5 ...). Stored text: shape it for display (ArabicText::forDisplay). */
juce::String arabic (int quarterTonesFromC4, bool inRegister);

/** The semitone class (0 = C) of the spelled natural with its sharp, if any: E- gives 4, F+ gives 5,
    C- gives 0, C# gives 1. */
int namedSemitoneClass (int quarterTonesFromC4);

/** A scale's own spelling of its semitone steps: a step a semitone above a natural is written as the
    flat of the natural above it ("Bb", "B♭") instead of the sharp of the one below ("A#") where that
    keeps each letter to one step of the scale, as the maqam's notation writes it (Ajam on B♭: B♭ ... E♭;
    Kurd on D: E♭ ... B♭; Hijaz on D keeps F#). Where both spellings serve equally, the flat. Naturals and
    quarter tones are spelled as spell() spells them. With no steps given, every pitch is. */
class ScaleSpelling
{
public:
    ScaleSpelling() = default;
    /** stepMask: bit k = step k (0..23) above the root (0 = C .. 11 = B) is on. */
    ScaleSpelling (int rootIndex, std::uint32_t stepMask);

    Spelling spell (int quarterTonesFromC4) const;
    /** As PitchNames::english, with this scale's spelling; a flat is "Bb" (ASCII) or "B♭" (signs). */
    juce::String english (int quarterTonesFromC4, bool withOctave, bool withSigns = false) const;
    /** As PitchNames::englishLong: "B flat", "E half-flat", "G half-sharp". */
    juce::String englishLong (int quarterTonesFromC4) const;

private:
    std::uint32_t flatClasses = 0; ///< bit c: the quarter-tone class c above C is written as a flat
};

/** Quarter tones above C4 of a pitch given in Hz, in the frame of a tonic: exact for a step of the
    grid above tonicHz, the nearest quarter tone otherwise. tonicHz is step 0 in octave 4. */
int quarterTonesOf (double hz, double tonicHz, int rootIndex);
} // namespace PitchNames
