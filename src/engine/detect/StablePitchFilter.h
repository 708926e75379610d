#pragma once

#include <cstdint>
#include <vector>

/** Turns the tracker's analyses into what a scale detector can trust.

    A window of about one vibrato cycle (150 ms) slides over the analyses. When every analysis in it
    is voiced and confident and its pitches span less than 130 cents, the window is stable: its mean
    (the vibrato's centre, not its swing) is reported as a stable pitch. Glides, octave slips of the
    tracker, onsets and unconfident analyses make the window unstable and report nothing.

    Consecutive stable pitches within 60 cents of each other form a note. A note's pitch leaves out
    its first and last 100 ms when it is long enough (the scoop into a note and its release belong to
    the neighbouring notes, not to the pitch the singer holds). A note of at least 200 ms
    that ends at most 200 ms before a silence of at least 300 ms is a resting note (a phrase ending);
    finishTake() reports the last note as the final one. prepare() allocates; push() never does. */
class StablePitchFilter
{
public:
    /** What one analysis produced. */
    struct Output
    {
        bool stable = false;
        double stableCents = 0.0; ///< absolute cents above C0 on the A440 grid (valid when stable)
        bool resting = false;
        double restingCents = 0.0; ///< absolute cents of the resting note (valid when resting)
        double restingSeconds = 0.0;
        bool noteEnded = false;
        double noteCents = 0.0; ///< absolute cents of the note that just ended (valid when noteEnded)
        double noteSeconds = 0.0;
    };

    void prepare (double analysesPerSecond);
    void reset();

    /** One analysis: hz <= 0 or a non-finite value means unvoiced. */
    Output push (double hz, double confidence);

    /** The take ends here: reports the last note (held or just finished) as a resting note. */
    Output finishTake();

    /** Analyses below this confidence are treated as unvoiced. */
    static constexpr double minConfidence = 0.5;

private:
    struct Note
    {
        double sumCents = 0.0;
        double headCents = 0.0; ///< sum of the first edgeAnalyses stable pitches
        double heldCents = 0.0; ///< the pitch held, set when the note closes
        int count = 0;
        long long lastIndex = -1;
        double meanCents() const { return sumCents / count; }
    };

    double perSecond = 333.0;
    int windowSize = 50;
    int restAnalyses = 100;
    int maxRestGap = 67;
    int minNoteAnalyses = 67;
    int edgeAnalyses = 33;      // left out at each end of a long note
    std::vector<double> recent; // the last edgeAnalyses stable pitches
    int recentPos = 0;
    std::vector<double> window; // ring of absolute cents; NaN where unvoiced
    int windowPos = 0;
    int unvoicedInWindow = 0;

    // The window's extremes and sum without a pass over it. Lowest and highest: the analyses (index and
    // cents) that can still be the window's minimum (maximum), oldest first, in rings of windowSize,
    // emptied at an unvoiced analysis. The sum keeps the order of a pass over the ring, as the mean
    // always had: prefixSums[i] = window[0] + ... + window[i], valid below prefixValid.
    struct Candidates
    {
        std::vector<long long> indices;
        std::vector<double> cents;
        int head = 0, size = 0;
        int slot (int i, int capacity) const { return head + i < capacity ? head + i : head + i - capacity; }
    };
    Candidates lowest, highest;
    std::vector<double> prefixSums;
    int prefixValid = 0;
    template <typename Replaces>
    void admit (Candidates& c, double cents, Replaces replaces);
    double windowSum();
    long long index = 0;
    long long unvoicedRun = 0;
    Note current, last;
    bool restReported = true;

    void closeCurrentNote (Output& out);
    static Output restingOutput (const Note& note, double perSecond);
};
