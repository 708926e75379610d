#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/ScaleScorer.h"
#include "engine/detect/StablePitchFilter.h"

#include <cstdint>
#include <vector>

/** Proposes the maqam, tonic and reference pitch of a performance from its pitch analyses.

    Fed one tracker analysis at a time (frequency and confidence). Stable pitches (see
    StablePitchFilter) go into an octave-wrapped pitch-class histogram of 1-cent bins; resting notes
    (notes held before a silence, and the final note) go into a second one, as evidence of the tonic:
    the most frequent note is often the dominant, while phrases and the whole piece end on the tonic.
    ScaleScorer scores every step set at every root position; the best position of each set is a
    candidate. Its root is then refined by the mean deviation of the degrees as sung (each degree's
    centroid counts once), which fixes the tonic, the root and the A4 tuning that put the tonic exactly
    on its step; each enabled step's intonation is measured as the median deviation of the stable
    pitches nearest it.

    prepare() allocates; push(), finishTake(), reset() and the live evaluation never do, and the work
    per analysis is bounded (with liveEvaluation, one slice of an evaluation round per analysis).
    evaluate() runs a whole round at once for offline use. */
class MaqamDetector
{
public:
    /** entries: the catalogue's step sets, by catalogue position; analysesPerSecond: the tracker's rate. */
    void prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond);

    /** Forgets everything heard; the published result becomes empty. */
    void reset();

    /** One analysis: hz <= 0 (or not finite) when unvoiced; confidence 0..1 as the tracker gives it. */
    void push (double hz, double confidence);

    /** The input reached the end of the take: its last note is the final, strongest tonic evidence. */
    void finishTake();

    /** Runs a whole evaluation now and publishes it. */
    const Detect::Result& evaluate();

    /** The last published result. */
    const Detect::Result& result() const { return published; }

    /** When set, push() advances an evaluation round by one bounded slice every liveSliceEvery
        analyses (a round of the full catalogue takes about 75 slices, 1.5 s at a 3 ms hop) and
        publishes each round. A round starts once liveRoundSeconds have passed since the last one
        started, and only when something was heard since: the same evidence would give the same
        result. Until minStableSeconds of stable pitch were heard, a round only counts them (two
        slices). */
    bool liveEvaluation = false;
    int liveSliceEvery = 6;
    double liveRoundSeconds = 5.0;

    /** Stable pitch needed before any candidate is proposed. */
    double minStableSeconds = 5.0;

    /** How the tonic is told from the dominant, as a musician hears it: weights of the evidence added
        to a candidate's scale fit (log-likelihood per unit of pitch mass) at its tonic.
        - phraseEndings: the share of phrase endings (notes held before a silence; those reached from
          below count half) on the tonic;
        - lowEndings: the same share counting only endings in the low part of the range sung (full
          weight in the lowest 15 % of the stable pitch, none above the median): the qarar rests at
          the bottom, the dominant hovers in the middle;
        - finalNote: the take's close, when the input reached its end (finishTake()): the strongest
          single cue, spread over the notes of the last seconds by how long each was held (see
          StablePitchFilter); in full when they held at least finalSeconds, half when the input
          stopped while a note still sounded (a take cut off mid-phrase says little about where it
          rests);
        - rangeBottom: the qarar lies at the bottom of the range sung, the dominant a fourth or a fifth
          higher: a tonic at the range's bottom (its lowest note that holds bottomNoteShare of the
          stable pitch; up to a semitone under it, as the bottom can fall within the tonic's own note)
          counts in full, less the higher it lies, none from bottomFall (a minor third) above. It
          needs no ending at all, so it holds where a take's close was not heard;
        - heldBottom: added to rangeBottom when the lowest note the melody dwells on (held at least
          half a second) is that same bottom: the melody rests there, rather than passing below its
          qarar. Only until the take has closed: a released final held finalSeconds silences it. Off
          (0): it helps the openings of real performances, but live it names the lower fourth of
          synthetic melodies that dwell below their qarar (see docs/detection.md). */
    struct TonicWeights
    {
        double phraseEndings = 0.6;
        double lowEndings = 0.6;
        double finalNote = 1.0;
        double finalSeconds = 1.0;
        double rangeBottom = 0.25;
        double heldBottom = 0.0;
        double bottomFall = 300.0;
    };
    /** The range's bottom: the lowest note holding this share of the stable pitch; the lowest held
        note (at least 0.5 s): this share of the seconds held. */
    static constexpr double bottomNoteShare = 0.03;
    static constexpr double heldNoteShare = 0.05;
    TonicWeights tonicWeights;

    /** Width of the softmax that turns score differences into the confidences (see publishRound()). */
    double confidenceSpread = 0.1;

    /** The confidence that a tonic is right: how many independent cues agree on it, each read as 0..1
        and averaged with these weights (see tonicAgreement()):
        - scaleFit: the share of the softmax over every step set's score held by the sets with this
          tonic (the scorer's own vote, which already weighs the endings);
        - tonicEvidence: the share of the tonic evidence (phrase endings, low endings, the close) lying
          within 25 cents of it;
        - rangeBottom: the range's bottom cue at it, against its most (1 at the bottom, 0 from
          TonicWeights::bottomFall above it);
        - sungTonic: how much of the stable pitch lies within 25 cents of it, in full from
          sungTonicShare (a qarar is sung, not only passed);
        - finalNote: whether the take's final is this pitch class (1 or 0), when the input reached its
          end; half its weight when the input stopped while a note still sounded.
        Times the evidence so far, the average reads as the chance that the tonic is right: on real
        performances (folds chosen on, see docs/detection.md) answers at 0.4-0.6 were right about half
        the time, at 0.8-1 nineteen times in twenty. A tonic that only the scale fit names reads low,
        one every cue agrees on reads 1. */
    struct ConfidenceWeights
    {
        double scaleFit = 1.0;
        double tonicEvidence = 1.0;
        double rangeBottom = 1.0;
        double sungTonic = 1.0;
        double finalNote = 1.0;
    };
    ConfidenceWeights confidenceWeights;
    double sungTonicShare = 0.2;

    /** The tuning (see refineRoot()): the trimmed mean of the deviations of the stable pitch within the
        windows of the set's degrees from them, each degree's pitch counting as long as it was held
        (tuningFromPitch; otherwise one vote per note), the tonic's tuningTonicVotes times: a singer
        and the instruments tune to the qarar. */
    double tuningTonicVotes = 2.0;
    bool tuningFromPitch = true;

    /** Below this confidence that the tonic is right, a result is marked uncertain (its best guess is
        shown as such, and --maqam auto refuses it): a wrong tonic puts every note on the wrong grid,
        while a wrong entry of the right family usually differs by a step or two. */
    double uncertainBelow = 0.5;

    /** A degree holding less than this share of the stable pitch was not sung; a candidate with more
        than maxMissingDegrees unsung degrees is not given as the maqam (its confidence is 0). */
    static constexpr double sungDegreeShare = 0.01;
    static constexpr int maxMissingDegrees = 2;

    /** A scale fit (correlation) below this proposes nothing: the input has no clear scale. */
    static constexpr double minCorrelation = 0.25;

    /** Stable seconds at which the evidence measure reaches 1 - 1/e. */
    static constexpr double evidenceSeconds = 10.0;

private:
    static constexpr int bins = ScaleScorer::bins;
    static constexpr int octaves = 10;

    StablePitchFilter filter;
    ScaleScorer scorer;
    double perSecond = 333.0;

    static constexpr int restBinCents = 10;
    static constexpr int restBins = octaves * 1200 / restBinCents;

    // Evidence as it accumulates; each has a copy the running round evaluates, taken when it starts,
    // so that a live round publishes exactly what an offline evaluation of the same evidence gives.
    std::vector<float> pitchMass, restMass; // pitch-class histograms (1 cent)
    std::vector<float> noteMass;            // one unit per note, at its mean pitch
    std::vector<float> restAbsolute;        // phrase endings by absolute pitch (restBinCents)
    std::vector<std::uint32_t> pitchCount;  // stable analyses per bin
    std::vector<float> octaveMass;          // octaves x 24 quarter tones: the range sung, in Hz
    std::vector<float> heldOctave;          // octaves x 24: seconds of the notes held, by absolute pitch
    std::vector<float> roundPitch, roundRest, roundNotes, roundRestAbsolute, roundOctave, roundTonic,
        roundHeld;
    std::vector<float> roundPrior; // the range's bottom as a prior on the tonic's pitch class
    std::vector<std::uint32_t> roundCount;
    double stableCount = 0.0, restTotal = 0.0;
    int restingNotes = 0;
    std::int64_t analysesPushed = 0, roundAnalyses = 0;
    bool hasFinal = false, finalReleased = false;
    double finalCents = 0.0, finalSeconds = 0.0;
    bool roundHasFinal = false, roundFinalReleased = false;
    double roundFinalCents = 0.0, roundFinalSeconds = 0.0;
    using ClosingNote = StablePitchFilter::ClosingNote;
    ClosingNote closing[StablePitchFilter::maxClosingNotes], roundClosing[StablePitchFilter::maxClosingNotes];
    int numClosing = 0, roundNumClosing = 0;

    std::vector<ScaleScorer::Best> groupBest; // per group, this round
    int roundStage = -1; // -1 idle; then the scorer's preparation steps; then one slice per group
    int analysesSinceSlice = 0;
    int analysesSinceFullRound = 0; // saturates
    bool heardSinceRound = false;   // anything added to the histograms since the last round started
    double roundRestTotal = 0.0, roundStableCount = 0.0;
    int roundRestingNotes = 0;

    Detect::Result published;

    void addStable (double absoluteCents);
    void addResting (double absoluteCents, double weight);
    void gatherTonicEvidence(); // roundTonic from the round's copies
    void gatherRangePrior();    // roundPrior from the round's copy of the range
    double rangeShareBelow (double absoluteCents) const;
    void markMissingDegrees (Detect::Result& r, int group) const;
    void addNote (double absoluteCents, double seconds);
    void addBottomPrior (double bottom, double weight);
    bool roundDue() const;
    bool enoughStable (double analyses) const { return analyses >= minStableSeconds * perSecond; }
    void startRound();
    bool advanceRound(); // true when the round finished and was published
    void publishRound();
    /** Cue agreement on a tonic (0..1, before the evidence): see ConfidenceWeights. */
    double tonicAgreement (double tonicCents, double scaleShare) const;
    double roundPitchTotal = 0.0, roundTonicTotal = 0.0, roundPriorMost = 0.0; // set by publishRound()
    void fillCandidate (Detect::Candidate& c, int group, const ScaleScorer::Best& best) const;
    double refineRoot (int group, double rootCents) const;
    void measureIntonation (Detect::Candidate& c, double rootCents) const;
};
