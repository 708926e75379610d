#pragma once

#include "DetectTypes.h"

#include <cstddef>
#include <vector>

/** Scores step sets against an octave-wrapped pitch-class histogram at every root position.

    The histogram (1-cent bins, cents above C) is read as samples of a mixture: each sung pitch belongs
    to one of the step set's degrees (chosen with equal odds, then scattered around it by a singer's
    intonation, a Gaussian of sigmaCents) or to a thin uniform background (ornaments, glide remnants,
    tracker slips). The score at root position t is the log-likelihood per unit of pitch mass, each
    degree taking the pitches within its window (45 cents, or half the way to a neighbouring degree).
    So a degree that is never sung costs every sung pitch log((N+1)/N) (a superset loses to the set
    that was sung), and sung mass far from every degree costs the background's low density (a subset
    loses to the set that explains it). A neutral degree's centre is free within its window: a neutral
    step sung 30-40 cents off its nominal place still counts as that step. Windows are read through
    running sums of the histogram's mass and moments, so a degree costs a few reads per position.
    The resting notes add evidence at the template's tonic (for a neutral tonic with room around it,
    such as Sikah's, the most found within its window: phrases end where the singer places it). The Pearson
   correlation with a kernel template is kept as the fit measure (a low one means the input has no clear
   scale).

    Entries with the same steps and the same tonic are merged into one group. prepare() allocates;
    everything else works in place. Smoothing can run in slices so a live owner spreads the work. */
class ScaleScorer
{
public:
    static constexpr int bins = 1200;

    struct Group
    {
        int entries[Detect::maxNamesPerCandidate]{};
        int numEntries = 0;
        int degreeBins[Detect::maxDegrees]{};
        int windowLow[Detect::maxDegrees]{};  ///< the pitches a degree takes, cents from it (<= 0)
        int windowHigh[Detect::maxDegrees]{}; ///< (>= 0)
        double logDegree = 0.0; ///< log-density of a pitch exactly on a degree (the degree's odds included)
        int tonicBin = 0;
        bool tonicTolerant = false;         ///< a neutral tonic with room: its resting notes count where sung
        bool neutral[Detect::maxDegrees]{}; ///< a quarter-tone degree (off the semitone grid)
        bool tolerant[Detect::maxDegrees]{}; ///< matched anywhere within the tolerance
        int numDegrees = 0;
        double tonicCents = 0.0;
        double templateMean = 0.0;
        double templateDeviation = 0.0;
        bool stepEnabled[Detect::numSteps]{};
    };

    /** The best root position of one group. */
    struct Best
    {
        double rootCents = 0.0; ///< refined below one cent
        double score = -1.0e9;
        double correlation = 0.0;
        double restShare = 0.0;
        double logLikelihood = 0.0; ///< per unit of pitch mass
    };

    /** Weight of the resting-note share (0..1) against the log-likelihood per unit of pitch mass. */
    static constexpr double restWeight = 0.6;
    /** A singer's scatter around a degree, and the widest window a degree takes its pitches from. */
    static constexpr double sigmaCents = 15.0;
    static constexpr int windowCents = 45;
    /** Share of the pitch mass the background (no degree) is expected to hold. */
    static constexpr double backgroundShare = 0.1;

    void prepare (const Detect::ScaleEntry* entries, int numEntries);

    int numGroups() const { return (int) groups.size(); }
    const Group& group (int g) const { return groups[(std::size_t) g]; }

    /** Takes a copy of the pitch and resting histograms (bins values each) to evaluate. */
    void load (const float* pitchMass, const float* restMass);

    /** Smooths bins [first, last) of the loaded histograms. */
    void smooth (int first, int last);

    /** After every bin is smoothed: the tolerant match of bins [first, last). */
    void tolerate (int first, int last);

    /** After all bins are smoothed: the histogram's own statistics. */
    void finishSmoothing (double restTotal);

    /** The best root position of group g. Needs smooth() over all bins and finishSmoothing(). */
    Best scoreGroup (int g) const;

    /** scoreGroup() in slices: the coarse root positions in [first, last) update best (whose
        rootCents holds the best whole position until refinePosition() searches around it and makes it
        continuous). */
    void scorePositions (int g, int first, int last, Best& best) const;
    void refinePosition (int g, Best& best) const;

    /** Bins a smoothing slice, and root positions a scoring slice, of a live round cover. */
    static constexpr int sliceBins = 20;
    static constexpr int slicePositions = 300;
    /** Spacing of the coarse search, cents. */
    static constexpr int coarseStep = 8;

private:
    std::vector<Group> groups;
    std::vector<float> narrowKernel, plainKernel, restKernel; // odd lengths, centred
    std::vector<float> smoothed;                              // plain smoothing (bins)
    std::vector<float> narrowMatch,
        wideMatch; // narrow and tolerant matches, two periods each, so t + degree needs no wrap
    std::vector<float> restSmoothed; // bins
    std::vector<float> restTolerant; // bins: the most resting evidence within windowCents
    double smoothedMean = 0.0, smoothedDeviation = 0.0, restNorm = 0.0;

    // Running sums over four periods (index = bin + bins): mass, mass x index, mass x index^2.
    struct Running
    {
        double mass, first, second;
    };
    std::vector<Running> running;
    double totalMass = 0.0, perMass = 0.0, logBackground = 0.0;

    double logLikelihoodAt (const Group& g, int t) const;
    double correlationAt (const Group& g, int t) const;
    double scoreAt (const Group& g, int t, double& restShare, double& logLikelihood) const;
    void consider (const Group& g, int t, Best& best) const;
    static void convolveInto (const float* padded, int padding, const std::vector<float>& kernel, float* dest,
                              int first, int last);
    int padding = 0;
    std::vector<float> paddedPitch, paddedRest; // the loaded histograms, the circle continued both sides
};
