#pragma once

#include <cstdint>
#include <vector>

/** Turns the tracker's analyses into what a scale detector can trust.

    A window of about one vibrato cycle (150 ms) slides over the analyses. When every analysis in it
    is voiced and confident and its pitches span less than 130 cents, the window is stable: its mean
    (the vibrato's centre, not its swing) is reported as a stable pitch. Glides, octave slips of the
    tracker, onsets and unconfident analyses make the window unstable and report nothing. A wider
    ornament (a trill or a wide oscillation, up to about +-120 cents at 4 Hz or faster) is stable too
    when it is regular: over a window of 300 ms it swings across its mean at least three times and the
    means of the window's two halves agree within 25 cents; its centre is the pitch the singer means.

    Consecutive stable pitches within 60 cents of each other form a note. A note's pitch leaves out
    its first and last 100 ms when it is long enough (the scoop into a note and its release belong to
    the neighbouring notes, not to the pitch the singer holds). A note of at least 200 ms
    that ends at most 200 ms before a silence of at least 300 ms is a resting note (a phrase ending).
    A take closes by dwelling on its tonic, not always on its very last note (a short turn, a release or
    a plucked instrument's last notes come after it): finishTake() gathers the close, the notes of at
    least 200 ms that ended in the last closingSeconds, each weighted by how long it was held (up to 2 s),
    halved for every 4 s it ended before the last one, the last note a little more (closing()); the final
    note is the pitch that holds the most of that weight. A resting note's pitch is that of the half
    second after its first 100 ms: a long final note often sags or rises as it fades. prepare()
    allocates; push() never does. */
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
        bool restingDescended = false; ///< the resting note was reached from a higher note (a cadence)
        bool finalNote = false;        ///< finishTake(): the pitch the take closed on (see closing())
        double finalCents = 0.0;
        double finalSeconds = 0.0;  ///< the close's weight on that pitch (seconds held, see closing())
        bool finalReleased = false; ///< the last note ended before the input did (not cut off while sounding)
    };

    /** One note of the take's close: its pitch (absolute cents) and weight (seconds). */
    struct ClosingNote
    {
        double cents = 0.0, weight = 0.0;
    };
    static constexpr int maxClosingNotes = 24;
    static constexpr double closingSeconds = 5.0;

    void prepare (double analysesPerSecond);
    void reset();

    /** One analysis: hz <= 0 or a non-finite value means unvoiced. */
    Output push (double hz, double confidence);

    /** The take ends here: reports the last note (held or just finished) as the final note, and as a
        resting note unless a silence already reported it. */
    Output finishTake();

    /** After finishTake(): the notes of the take's close, oldest first, at most maxClosingNotes. */
    int numClosingNotes() const { return numClosing; }
    const ClosingNote& closingNote (int i) const { return closing[i]; }

    /** Analyses below this confidence are treated as unvoiced. */
    static constexpr double minConfidence = 0.5;
    /** Frequencies outside this range (and any value that is not a finite number) are unvoiced: the
        tracker never reports them, and they keep every cents value far inside the detector's range. */
    static constexpr double minHz = 20.0, maxHz = 5000.0;

private:
    struct Note
    {
        double sumCents = 0.0;
        double headCents = 0.0; ///< sum of the first edgeAnalyses stable pitches
        double heldCents = 0.0; ///< the pitch held, set when the note closes
        double bodyCents = 0.0; ///< sum of the stable pitches of its body (after the head, bodyAnalyses)
        int bodyCount = 0;
        double previousCents = 0.0; ///< the note before it (when hasPrevious)
        bool hasPrevious = false;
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
    int bodyAnalyses = 167;     // a resting note's pitch: the half second after its head
    std::vector<double> recent; // the last edgeAnalyses stable pitches
    int recentPos = 0;
    std::vector<double> window; // ring of absolute cents; NaN where unvoiced
    int windowPos = 0;
    int unvoicedInWindow = 0;
    std::vector<double> wide; // the last 300 ms, for ornaments; NaN where unvoiced
    int widePos = 0;
    int unvoicedInWide = 0;
    bool ornamentCentre (double& centre) const;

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
    struct HeldNote
    {
        double cents = 0.0, seconds = 0.0;
        long long lastIndex = 0;
    };
    HeldNote recentNotes[maxClosingNotes]; // the last notes of at least minNoteAnalyses, a ring
    int recentNotesPos = 0, numRecentNotes = 0;
    ClosingNote closing[maxClosingNotes];
    int numClosing = 0;
    void gatherClosing (Output& out);

    void closeCurrentNote (Output& out);
    static Output restingOutput (const Note& note, double perSecond);
};
