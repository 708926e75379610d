#pragma once

#include "DetectTypes.h"

#include <cstddef>
#include <vector>

/** Scores step sets against an octave-wrapped pitch-class histogram at every root position.

    The histogram (1-cent bins, cents above C) is smoothed slightly; each step set becomes a template
    of one kernel per degree, and the score at root position t is the Pearson correlation between the
    smoothed histogram and the template moved to t. Every degree has the same narrow kernel, but a
    neutral degree (a quarter tone with room around it) reads the best match within 25 cents of its
    nominal place, so a neutral step sung 30-40 cents off still counts as that step rather than as the
    nearest other entry's step. The resting notes add evidence at the template's tonic. Correlations
    are computed through two pre-smoothed copies of the histogram (narrow and tolerant), so a position
    costs one read per degree.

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
        bool neutral[Detect::maxDegrees]{};  ///< a quarter-tone degree (off the semitone grid)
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
    };

    /** Weight of the resting-note share (0..1) against the correlation (-1..1). */
    static constexpr double restWeight = 0.6;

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
    static constexpr int coarseStep = 4;

private:
    std::vector<Group> groups;
    std::vector<float> narrowKernel, plainKernel, restKernel; // odd lengths, centred
    std::vector<float> smoothed;                              // plain smoothing (bins)
    std::vector<float> narrowMatch,
        wideMatch; // narrow and tolerant matches, two periods each, so t + degree needs no wrap
    std::vector<float> restSmoothed; // bins
    double smoothedMean = 0.0, smoothedDeviation = 0.0, restNorm = 0.0;

    double scoreAt (const Group& g, int t, double& correlation, double& restShare) const;
    void consider (const Group& g, int t, Best& best) const;
    static void convolveInto (const float* padded, int padding, const std::vector<float>& kernel, float* dest,
                              int first, int last);
    int padding = 0;
    std::vector<float> paddedPitch, paddedRest; // the loaded histograms, the circle continued both sides
};
