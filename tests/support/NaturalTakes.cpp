/*
 * Builds deterministic test takes on Bayati steps, which lie 50 cents (a quarter tone) apart,
 * counted from D3 in octave 0. bayatiPhrase lists a fixed melody's sung and step frequencies.
 * trill and mordent shape a per-sample pitch contour with the Contour helper; finish then sings it
 * and records the ornament's span and its two step frequencies.
 */
#include "NaturalTakes.h"

#include "TestSignals.h"

#include <cmath>
#include <iterator>
#include <random>

namespace NaturalTakes
{
double rootD()
{
    // Seven equal-tempered semitones below 440 Hz.
    return 440.0 * std::pow (2.0, -7.0 / 12.0);
}

double stepHz (int degree, int octave)
{
    // Example: degree 14 in octave 1 is 700 cents above D4, 440 Hz; degree 0 in octave 0 is D3.
    return rootD() * std::exp2 ((50.0 * degree - 1200.0 + 1200.0 * octave) / 1200.0);
}

std::vector<double> bayatiPhrase (std::vector<double>& stepHz)
{
    // Indices over bayatiDegrees, seven per octave, with 0 at D3 and 7 an octave higher.
    const int melody[] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 5, 4, 3, 4, 5, 6, 7, 6, 5, 4, 5, 7, 8, 7, 5, 3, 0};
    std::mt19937 rng (2024);
    std::uniform_real_distribution<double> off (20.0, 45.0);
    std::vector<double> sung;
    double previousStepCents = 1e9;
    for (size_t k = 0; k < std::size (melody); ++k)
    {
        const int i = melody[k];
        // Example: index 8 is octave 1, degree 3 quarter tones: -1200 + 1200 + 150 = 150 cents
        // above D4.
        const double stepCents = -1200.0 + 1200.0 * (i / 7) + 50.0 * bayatiDegrees[i % 7];
        // The sign comes from the low bit of one draw, the size from another.
        double offCents = (rng() & 1) ? off (rng) : -off (rng);
        if (k == 9)
            offCents = 36.0; // the 238 Hz note
        // The held step wins unless the new one is more than 10 cents closer: sing away from it.
        if (std::abs (stepCents + offCents - previousStepCents) <= std::abs (offCents) + 10.0)
            offCents = -offCents;
        previousStepCents = stepCents;
        stepHz.push_back (rootD() * std::exp2 (stepCents / 1200.0));
        sung.push_back (stepHz.back() * std::exp2 (offCents / 1200.0));
    }
    return sung;
}

namespace
{
/** Pitch contour builder: holds and raised-cosine moves in cents, then a voice singing it. */
struct Contour
{
    // Samples per second of the contour being built.
    double rate;
    std::vector<float> hz;
    // Every call continues from this pitch, and move leaves it at its target.
    double cents = 0.0; // relative to D4

    void hold (double seconds)
    {
        // The length truncates to whole samples.
        const auto n = (std::size_t) (seconds * rate);
        for (std::size_t i = 0; i < n; ++i)
            hz.push_back ((float) (rootD() * std::exp2 (cents / 1200.0)));
    }
    void move (double toCents, double seconds)
    {
        const auto n = (std::size_t) (seconds * rate);
        const double from = cents;
        for (std::size_t i = 0; i < n; ++i)
        {
            // The move's first sample has already left the start, and its last lands exactly on
            // toCents, as (i + 1) / n reaches 1.
            const double w = 0.5 - 0.5 * std::cos (M_PI * (double) (i + 1) / (double) n);
            hz.push_back ((float) (rootD() * std::exp2 ((from + (toCents - from) * w) / 1200.0)));
        }
        // Set even when n is 0, which makes an instant jump.
        cents = toCents;
    }
    void silence (double seconds) { hz.insert (hz.end(), (std::size_t) (seconds * rate), 0.0f); }
};

Ornament finish (const char* name, Contour& c, std::size_t start, std::size_t end, int lower, int upper)
{
    Ornament o;
    o.name = name;
    // The 0.3 s of trailing silence goes into both the contour and the audio.
    c.silence (0.3);
    o.hz = c.hz;
    // Every ornament is sung with the same voice seed.
    o.samples = TestSignals::sungContour (c.hz, c.rate, 11);
    o.start = start;
    o.end = end;
    // The steps are taken in octave 1, from D4 up, matching the contour's cents relative to D4.
    o.lowStepHz = stepHz (lower, 1);
    o.highStepHz = stepHz (upper, 1);
    return o;
}
} // namespace

Ornament trill (double sampleRate, int lowerDegree, int upperDegree, double trillHz, double trillSeconds,
                double offCents)
{
    Contour c{sampleRate, {}};
    const double low = 50.0 * lowerDegree + offCents, high = 50.0 * upperDegree + offCents;
    c.silence (0.2);
    c.cents = low;
    c.hold (0.4);
    const std::size_t start = c.hz.size();
    // Each half cycle is one 25 ms move plus a plateau, so a cycle lasts 1 / trillHz; at 6 Hz the
    // plateau is about 58 ms. Above 20 Hz the plateau is 0.
    const double move = 0.025, plateau = std::max (0.0, 0.5 / trillHz - move);
    // The number of cycles is trillSeconds times trillHz, rounded.
    for (int k = 0; k < (int) std::lround (trillSeconds * trillHz); ++k)
    {
        c.move (high, move);
        c.hold (plateau);
        c.move (low, move);
        c.hold (plateau);
    }
    // The span ends after the last return to the lower note.
    const std::size_t end = c.hz.size();
    c.hold (0.4);
    return finish ("trill", c, start, end, lowerDegree, upperDegree);
}

Ornament mordent (double sampleRate, int mainDegree, int upperDegree, double offCents)
{
    Contour c{sampleRate, {}};
    const double main = 50.0 * mainDegree + offCents, upper = 50.0 * upperDegree + offCents;
    c.silence (0.2);
    c.cents = main;
    c.hold (0.5);
    const std::size_t start = c.hz.size();
    c.move (upper, 0.02);
    c.hold (0.04);
    c.move (main, 0.02);
    c.hold (0.1);
    const std::size_t end = c.hz.size();
    c.hold (0.4);
    // The span begins 0.1 s before the mordent, so it includes some of the held main note.
    return finish ("mordent", c, start - (std::size_t) (0.1 * sampleRate), end, mainDegree, upperDegree);
}
} // namespace NaturalTakes
