#pragma once

#include <cstdint>
#include <limits>
#include <vector>

/** Synthetic sung takes in a given maqam, for the detector's tests and accuracy benchmark.

    Phrases wander stepwise over the scale across about an octave and a half around the tonic (kept
    within 75-800 Hz: above about 850 Hz the period tracker locks onto subharmonics), with
    octave leaps, short ornaments, glides between notes, vibrato, slow drift and each note's
    intonation scattered by up to +-15 cents. The take opens by presenting the scale (every degree at
    least once, as a seyir does), so no degree that tells two entries apart goes unsung. The dominant (the
   degree nearest a fifth, else a fourth, above the tonic) is favoured, so it is usually the most frequent
   note; most phrases end on the tonic, some on the dominant, and the take ends on a long tonic. Deterministic
   for a given seed. */
namespace MaqamTakes
{
struct Spec
{
    std::vector<double> degreeCents; ///< the scale, cents above its root
    double tonicCents = 0.0;         ///< which degree is the tonic, cents above the root
    double tonicHz = 220.0;          ///< the tonic's frequency in its lowest sung octave
    double seconds = 30.0;
    std::uint32_t seed = 1;
    double snrDb = std::numeric_limits<double>::infinity(); ///< white noise against the voice
    double neutralShiftCents = 0.0;                         ///< added to every neutral (quarter-tone) degree
    double scatterCents = 15.0; ///< each note's intonation, uniformly within +-this
    double sampleRate = 44100.0;

    // Conditions that make a take behave like a performance rather than an exercise.
    /** The upper phrases rest on the dominant or another degree (never the tonic) and the melody is
        pulled to the dominant, so most phrase endings are not on the tonic; only the close of the take
        descends to it. */
    bool dominantResting = false;
    /** Per neutral degree, drawn once per take: an extra shift within [low, high] cents (a region's
        intonation: Arabic neutral steps anywhere 130-170 c above the note below, Sikah-type steps low,
        Turkish ones high: a Rast third near 390 c, a Segah second near 110 c). */
    double neutralSpreadLowCents = 0.0, neutralSpreadHighCents = 0.0;
    /** Continuous ornaments: this share of the notes is a trill, a mordent or a wide oscillation
        (+-50-100 cents at 5-8 Hz) around the note. */
    double ornamentShare = 0.0;
    /** Accompaniment, dB against the voice (off when infinite): a drone on the tonic an octave
        below, and a plucked line doubling the melody. */
    double droneDb = -std::numeric_limits<double>::infinity();
    double doublingDb = -std::numeric_limits<double>::infinity();
};

/** The take's audio, mono, peak 0.5 before the noise. */
std::vector<float> render (const Spec& spec);

/** One note as sung: where it was aimed (cents above the tonic, scatter included) and how long. */
struct SungNote
{
    double nominalCents; ///< the degree's place above the tonic
    double sungCents;    ///< the place the note was sung at: nominal plus its scatter
    double seconds;
};

/** The pitch contour the take sings, one value per sample (0 in rests); sungNotes, if given, receives
    every note in order. */
std::vector<float> contour (const Spec& spec, std::vector<SungNote>* sungNotes = nullptr);
} // namespace MaqamTakes
