#pragma once

#include "engine/detect/DetectTypes.h"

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
    everything else works in place. A round runs in bounded steps (load, then preparationStep() for
    every step, then each group), so a live owner can spread it over many audio blocks; offline it
    runs them all at once. Each degree's window terms at the coarse root positions are tabulated once
    per window shape, and every group that has a degree of that shape reads them: the same values,
    summed in the same order, as scoring each position on its own. */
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
        int degreeShape[Detect::maxDegrees]{};  ///< index of the degree's window shape (see shapes)
        int degreeOffset[Detect::maxDegrees]{}; ///< degreeBins / coarseStep: where it reads its shape's table
    };

    /** The best root position of one group. */
    struct Best
    {
        double rootCents = 0.0; ///< refined below one cent
        double score = -1.0e9;
        double correlation = 0.0;
        double restShare = 0.0;     ///< the tonic evidence and prior at the tonic
        double logLikelihood = 0.0; ///< per unit of pitch mass
    };

    /** How far a neutral degree's centre may follow the pitches sung in its window. */
    static constexpr double neutralFreedomCents = 20.0;
    /** A singer's scatter around a degree, and the widest window a degree takes its pitches from. */
    static constexpr double sigmaCents = 15.0;
    static constexpr int windowCents = 45;
    /** Share of the pitch mass the background (no degree) is expected to hold. */
    static constexpr double backgroundShare = 0.1;

    void prepare (const Detect::ScaleEntry* entries, int numEntries);

    int numGroups() const { return (int) groups.size(); }
    const Group& group (int g) const { return groups[(std::size_t) g]; }

    /** Starts a round: takes a copy of the pitch histogram, of the tonic evidence and of the tonic prior
        (bins values each). The tonic evidence is weighted so that a total weight w gathered at one bin
        reads w at that bin once smoothed; it is added to the log-likelihood at each candidate's tonic.
        The prior is already smooth: it is added as it is, at each candidate's tonic. */
    void load (const float* pitchMass, const float* tonicEvidence, const float* tonicPrior);

    /** The round's preparation, in steps 0 .. numPreparationSteps() - 1 taken in order (each bounded:
        a slice of the smoothing, the tolerant matches, a period of the running sums, a few window
        shapes' tables). restTotal: the tonic evidence's scale (1 when it is already weighted). */
    int numPreparationSteps() const { return smoothingSlices + 1 + momentPeriods + numShapeSlices(); }
    void preparationStep (int step, double restTotal);

    /** The best root position of group g: the coarse positions, then every cent around the best, then
        the vertex of a parabola (below one cent). Needs the whole preparation. */
    Best scoreGroup (int g) const;

    /** Spacing of the coarse search, cents. */
    static constexpr int coarseStep = 8;

private:
    static constexpr int sliceBins = 60; // smoothed per preparation step
    static constexpr int smoothingSlices = bins / sliceBins;
    static constexpr int momentPeriods = 4;                   // the running sums' periods, one per step
    static constexpr int coarsePositions = bins / coarseStep; // 150
    static constexpr int positionsAtOnce = 8;                 // summed together in registers
    static constexpr int tabulatedPositions =                 // rounded up to positionsAtOnce
        (coarsePositions + positionsAtOnce - 1) / positionsAtOnce * positionsAtOnce;
    static constexpr int shapeEntries = coarsePositions + tabulatedPositions; // offsets up to 149
    static constexpr int shapesPerSlice = 2;

    /** The pitches one degree takes, as every group that has such a degree sees them. */
    struct Shape
    {
        int windowLow = 0, windowHigh = 0;
        bool neutral = false;
        int residue = 0;                   ///< degree bin mod coarseStep
        int firstEntry = 0, lastEntry = 0; ///< the table entries some group reads
    };

    std::vector<Group> groups;
    std::vector<Shape> shapes;
    std::vector<double> shapeMass, shapeCost; // shapes x shapeEntries: a degree's mass, and spread x squares
    std::vector<double> narrowKernel, plainKernel, restKernel; // odd lengths, centred
    std::vector<float> smoothed;                               // plain smoothing (bins)
    std::vector<float> narrowMatch,
        wideMatch; // narrow and tolerant matches, two periods each, so t + degree needs no wrap
    std::vector<float> restSmoothed; // bins
    std::vector<float> tonicPrior;   // bins, as loaded
    std::vector<float> restTolerant; // bins: the most resting evidence within windowCents
    std::vector<float> maxScratch;   // for CircularFilters::windowMax
    double smoothedMean = 0.0, smoothedDeviation = 0.0, restNorm = 0.0;

    // Running sums over four periods (index = bin + bins): mass, mass x index, mass x index^2.
    struct Running
    {
        double mass, first, second;
    };
    std::vector<Running> running;
    Running runningSoFar{0.0, 0.0, 0.0}; // between the periods' steps
    double totalMass = 0.0, perMass = 0.0, logBackground = 0.0;

    int padding = 0;
    std::vector<double> paddedPitch, paddedRest; // the loaded histograms, the circle continued both sides
    std::vector<int> restNonzero;                // padded positions of paddedRest that are not 0
    int numRestNonzero = 0;

    int numShapeSlices() const { return ((int) shapes.size() + shapesPerSlice - 1) / shapesPerSlice; }
    int shapeOf (int windowLow, int windowHigh, bool neutral, int residue);
    void smooth (int first, int last);
    void tolerate();
    void accumulateMoments (int period);
    void finishSmoothing (double restTotal);
    void tabulateShape (int shape);

    /** One degree's window at a centre (an index into the running sums): the mass it takes and
        spread x the squared deviations from its centre (a neutral degree's: from their mean). */
    void degreeTerms (int centre, int windowLow, int windowHigh, bool neutral, double& mass,
                      double& cost) const;
    double logLikelihoodAt (const Group& g, int t) const;
    double correlationAt (const Group& g, int t) const;
    double scoreAt (const Group& g, int t, double& restShare, double& logLikelihood) const;
    bool scoreCoarse (const Group& g, Best& best) const; // false if no position beat best.score
    void refine (const Group& g, Best& best, bool scoredAtRoot) const;
};
