#pragma once

#include "VoiceWithTruth.h"

#include <cstddef>
#include <vector>

/** Sung takes for measuring a natural correction: a phrase of notes sung off their steps with vibrato, and
    ornaments (trills, mordents) on steps of Bayati on D. Deterministic. */
namespace NaturalTakes
{
/** Bayati on D: its steps in quarter tones above the root. */
inline constexpr int bayatiDegrees[] = {0, 3, 6, 10, 14, 16, 20};

/** D4 with A4 = 440 Hz, the root as the processor sets it. */
double rootD();

/** A 26-note phrase on Bayati steps from D3 up to A4, each sung 20-45 cents off (one note is 238 Hz,
    Bb3 + 36 cents). Signs are chosen so that the nearest step is clearly the note's own. Returns the sung
    frequencies; the steps' frequencies go to stepHz. */
std::vector<double> bayatiPhrase (std::vector<double>& stepHz);

/** A stretch of a take to measure, with the steps it should sit on or move between. */
struct Ornament
{
    const char* name = "";
    std::vector<float> samples;
    std::vector<float> hz;          ///< true pitch per sample
    std::size_t start = 0, end = 0; ///< the ornament itself
    double lowStepHz = 0.0, highStepHz = 0.0;
};

/** A held note on the lower step, then a trill to the upper one (trillHz whole cycles a second, 25 ms
    raised-cosine moves between the notes) for trillSeconds, then the lower note again. Both notes are sung
    offCents off their steps. */
Ornament trill (double sampleRate, int lowerDegree, int upperDegree, double trillHz, double trillSeconds,
                double offCents);

/** A held note with an upper mordent (main, upper for 60 ms, main) in its middle, offCents off. */
Ornament mordent (double sampleRate, int mainDegree, int upperDegree, double offCents);

/** The frequency of step `degree` (quarter tones above D4) in the octave starting at D3 + octave. */
double stepHz (int degree, int octave = 0);
} // namespace NaturalTakes
