#pragma once

#include "engine/detect/DetectTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/** Every catalogue step set at every place on the quarter-tone grid, as a scale a phrase's pitches
    can be scored against.

    A key is a set of absolute quarter-tone positions (bit k: k x 50 cents above C on the singer's
    grid). Entries and rotations that land on the same positions are one key: their pitches explain
    a phrase equally well, and only the phrase endings tell their tonics apart (each key keeps its
    places: the entry groups and rotations that give it). A key's pitches are a mixture, as in the
    detector's scorer: each degree equally likely, a singer's scatter around it (a Gaussian of
    semitoneSigmaCents, neutralSigmaCents on the quarter tones, which singers place anywhere within
    about 40 cents), and a thin uniform background. logDensity() tabulates it over pitch classes in
    bins of binCents relative to the grid.

    prepare() allocates; nothing else does. */
class ScaleKeys
{
public:
    static constexpr int bins = 120;
    static constexpr double binCents = 10.0;
    static constexpr double semitoneSigmaCents = 18.0;
    static constexpr double neutralSigmaCents = 25.0;
    static constexpr double backgroundShare = 0.1;

    /** One way to read a key: the entries sharing one step set and tonic, with their root this many
        quarter tones above C. */
    struct Place
    {
        std::int32_t entries[Detect::maxNamesPerCandidate]{};
        std::int32_t numEntries = 0;
        std::uint32_t steps = 0; ///< bit k: step k above the root is on
        int rotation = 0;        ///< the root, quarter tones above C (0..23)
        int tonicStep = 0;       ///< the tonic, quarter tones above the root
        double tonicCents = 0.0; ///< the tonic as the catalogue gives it, cents above the root
    };

    void prepare (const Detect::ScaleEntry* entries, int numEntries);

    int numKeys() const { return (int) masks.size(); }
    std::uint32_t mask (int key) const { return masks[(size_t) key]; }
    const float* logDensity (int key) const { return densities.data() + (size_t) key * bins; }
    int numPlaces (int key) const { return placeEnd[(size_t) key] - placeBegin[(size_t) key]; }
    const Place& place (int key, int i) const { return places[(size_t) (placeBegin[(size_t) key] + i)]; }

    /** A phrase's pitch classes (1200 bins of 1 cent above C on the A440 grid) gathered into this
        class's bins relative to a grid gridCents off A4 = 440 Hz. */
    static void gather (const float* pitchClass, double gridCents, float* binned);

    /** Gathered pitches per quarter-tone step of the grid: step q takes what lies within 25 cents of
        it (a bin astride two steps is shared half and half). */
    static void massOnSteps (const float* binned, float* perStep);

    /** A step holding less than this share of a stretch's stable pitch is not heard in it: too little
        for the scale fit to tell a scale that has it from one that does not (a degree pays for its place
        in a seven-degree scale once it holds about 4 % of the pitch; below, the scale without it fits
        better), and as much as a strong neighbour a quarter tone away spills into it. */
    static constexpr double sungShare = 0.05;

    /** The steps holding at least share of the mass (bit q: step q of the grid). */
    static std::uint32_t stepsHolding (const float* perStep, double share);

    /** Log-likelihood of gathered pitches (weights in seconds) under key k. */
    double logLikelihood (int key, const float* binned) const;

    /** The key holding exactly these absolute positions, or -1. */
    int keyOf (std::uint32_t absoluteMask) const;

    /** A place as the detector states a candidate: its entries, steps above the root, the root
        (0 = C ... 11 = B) and the A4 that put it at gridCents (the grid's offset from A4 = 440 Hz,
        -50..50 cents), the tonic's pitch class. Confidences are left at 0. */
    static Detect::Candidate candidate (const Place& place, double gridCents);

    /** The steps a mask holds. */
    static int degreesIn (std::uint32_t mask);

    /** Rotates a mask of 24 steps up by r steps. */
    static std::uint32_t rotate (std::uint32_t mask, int r);

private:
    std::vector<std::uint32_t> masks;
    std::vector<float> densities;
    std::vector<Place> places; // grouped by key
    std::vector<int> placeBegin, placeEnd;
};
