#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/timeline/PhraseSplitter.h"
#include "engine/detect/timeline/ScaleKeys.h"

#include <cstdint>
#include <vector>

/** What the recent phrases of a performance are in: the section of the timeline that is sounding
    now, as a live stream is heard.

    Fed one tracker analysis at a time, like MaqamDetector. At each rest (PhraseSplitter) the phrase
    just sung is scored against every catalogue step set at every place on the singer's grid
    (ScaleKeys), and each key's running cost follows the cheapest path of sections that ends in it:
    staying costs nothing, changing to it costs switchCost(), the worth of switchSeconds of stable
    pitch sung on a degree the other scale lacks. So a passing note, an ornament or one odd phrase
    never changes the section, and a modulation does once its phrases have outweighed the change.
    Among the readings of the winning key (rotations of one step set sound the same), the tonic is
    the one the recent phrase endings rest on, the reference tonic (setReference) when they do not
    point elsewhere; a larger scale that explains the phrases no better than a quarter of a change (its
    extra degree unsung) gives way to the smaller one. A new section begins after the phrase where its
    key trailed the sounding one the most (the change point of their running difference), at a rest.

    Told the steps that are on (setApplied), it judges the phrases against them instead: the section
    stays theirs until another key's running margin over them (changeMargin) is worth a change, begins
    where that margin last stood at 0, and its confidence is that margin, so that "now" and Follow say
    how clearly the recent phrases leave the applied maqam, not how far apart two neighbouring entries are.
    A key that differs from the applied steps only in steps not sung over that run (less than
    sungShare of its stable pitch) never takes over: it would correct no note otherwise, and its margin
    is only the applied scale's unsung degree (Rast's B half-flat before the singer reaches it). A key
    that takes over is named as a musician would: among the keys that agree with it on every step sung
    over its run, the reading the endings point to, and on that tonic the earliest catalogue entry
    (each family's principal comes first: a Rast section that has not sung its B flat yet is Rast).

    Threads: everything is called from the one thread that pushes (live, the message thread that
    LiveDetection hands the analyses to); recent() is a plain struct to copy and hand over. prepare()
    allocates; reset(), setReference(), setApplied(), push() and finish() never do, and the work per analysis
   is bounded: a phrase is scored in slices of keysPerSlice keys over the following analyses (about 16
   analyses, 50 ms at a 3 ms hop, for the full catalogue). */
class SectionFollower
{
public:
    /** The section sounding now. */
    struct Recent
    {
        bool known = false; ///< false until minStableSeconds of stable pitch were heard
        /** Its maqam as the detector states a candidate: entries (every catalogue entry with these
            steps and tonic), stepEnabled (above the root), root, tuningHz, tonicCents; confidence
            (and tonicConfidence, maqamConfidence: the same value) as below. tonicHz is 0. */
        Detect::Candidate candidate;
        /** 0..1: how clearly the recent phrases prefer it: over the applied steps when they are a key
            (1 - e^(-changeMargin / switchCost); while they hold, how far the nearest challenger is from
            a change), else over the best other key (confidenceOf). */
        double confidence = 0.0;
        std::int64_t startAnalysis = 0; ///< where this section began (just after the phrase before it)
        double heldSeconds = 0.0;       ///< from its start to the last phrase scored
        std::uint32_t changes = 0;      ///< how often the section changed since reset()
        std::uint32_t phrases = 0;      ///< phrases scored since reset()
        std::int64_t analyses = 0;      ///< analyses pushed when it was last updated
    };

    /** entries: the catalogue, by position (as MaqamDetector takes it); analysesPerSecond: the
        tracker's rate. */
    void prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond);

    /** Forgets everything heard (the reference stays). */
    void reset();

    /** The singer's grid and the maqam in use: tuningHz is the A4 that the steps are tuned to (the
        processor's tuning, or the detector's), tonicCents the applied maqam's tonic pitch class
        (cents above C on the A440 grid; negative when there is none). Takes effect from the next
        phrase. */
    void setReference (double tuningHz, double tonicCents = -1.0);

    /** The steps that are on: stepsAboveRoot (bit k: k quarter tones above the root) from a root
        rootCents above C on the A440 grid (0 = none). While they are a catalogue key the recent section
        is judged against them: it stays theirs until another key's phrases have beaten them by a change
        (see changeMargin), and its confidence is the margin by which it beats them. Steps that are no
        key leave the running costs alone to name the section. Takes effect from the next phrase; new
        steps start the margins from nothing. */
    void setApplied (std::uint32_t stepsAboveRoot, double rootCents);

    /** One analysis: hz <= 0 (or not finite) when unvoiced; confidence 0..1 as the tracker gives it. */
    void push (double hz, double confidence);

    /** The input ended: scores the phrase still open, at once. */
    void finish();

    /** The latest state; updated when a phrase has been scored. */
    const Recent& recent() const { return published; }

    /** The voice has been silent long enough to have ended a phrase: a place where a scale may change
        without cutting a note. */
    bool resting() const { return splitter.resting(); }

    /** Seconds of stable pitch a change of section must be worth (see above). */
    double switchSeconds = 2.0;
    /** Stable pitch heard before anything is known. */
    double minStableSeconds = 5.0;
    /** A step holding less than this share of a run's stable pitch is not sung in it. */
    double sungShare = ScaleKeys::sungShare;
    /** Keys scored per analysis while a phrase is being scored. */
    int keysPerSlice = 64;

    /** The cost of a change, in the log-likelihood's units (nats x seconds of stable pitch). */
    double switchCost() const;

    /** Confidence from the margin between the best key's cost and the best other key's, and the
        stable pitch heard in the section: (1 - e^(-margin / switchCost)) x (1 - e^(-stable / 10 s)). */
    double confidenceOf (double margin, double sectionStableSeconds) const;

    /** Against applied steps: the margin by which a key's recent phrases beat them, over the run of
        phrases where it does best (a running sum of its log-likelihood less theirs, never below 0: the
        change point is where that sum last stood at 0). The recent section takes the key with the
        largest margin once it is worth a change; its confidence is 1 - e^(-margin / switchCost), so a
        section that has just paid for its change stands at 0.63 and one worth two changes at 0.86. */
    double changeMargin (int key) const { return gain.empty() ? 0.0 : gain[(size_t) key]; }
    int appliedKey() const { return applied; }

    const ScaleKeys& keys() const { return scaleKeys; }

    /** The reading of a key the endings and the reference point to (see above), for offline use too. */
    static int placeFor (const ScaleKeys& keys, int key, const float* endings, int referenceTonicStep);

private:
    ScaleKeys scaleKeys;
    PhraseSplitter splitter;
    double perSecond = 333.0;
    double gridCents = 0.0;
    int referenceTonic = -1;  // quarter tones above C on the grid
    std::vector<double> cost; // per key: the cheapest path of sections ending in it
    // Per key, against the sounding one: the most it trailed by since that one took over, where (the
    // end of that phrase) and the stable seconds heard by then.
    std::vector<double> phraseLL; // the phrase being scored, per key
    std::vector<double> trail;    // its log-likelihood short of the sounding key's, summed
    std::vector<double> peakGap;
    std::vector<std::int64_t> peakAt;
    std::vector<double> peakStable;
    // Against the applied steps (key applied): each key's margin, where it began and the stable seconds
    // heard by then.
    int applied = -1;
    std::uint32_t appliedSteps = 0;
    double appliedRootCents = 0.0;
    std::vector<double> gain;
    std::vector<std::int64_t> gainFrom;
    std::vector<double> gainStable;
    std::vector<float> gainSteps;         // per key, numSteps values: heardSteps where its margin began
    float heardSteps[Detect::numSteps]{}; // stable pitch on each step of the grid, since reset()
    std::int64_t sectionStart = 0;
    double sectionStable = 0.0;
    std::vector<float> binned;         // the phrase being scored, gathered on the grid
    float endings[Detect::numSteps]{}; // recent phrase endings by quarter tone on the grid, decaying
    double bestCost = 0.0;
    double stableHeard = 0.0;
    int pendingKey = -1; // next key to score; -1 when no phrase is pending
    double pendingSwitch = 0.0;
    std::int64_t pendingEnd = 0; // just after the last analysis of the phrase being scored
    int currentKey = -1;
    Recent published;

    void beginPhrase (const PhraseSplitter::Phrase& phrase);
    void scoreSlice (int count);
    void publish();
    void placeApplied();
    void resetMargins();
    /** The steps sung since the key's margin began. */
    std::uint32_t sungSince (int key) const;
    /** The key differs from the applied steps only in steps not sung since its margin began. */
    bool differsOnlyUnsung (int key) const;
    /** The key and reading a musician would name for a key that took over (see above). */
    void nameAsSung (int lead, int& key, int& place) const;
};
