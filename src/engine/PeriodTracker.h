#pragma once

#include "engine/PeriodTrackerSums.h"

#include <vector>

/** Estimates the pitch period of one voice, every few milliseconds.

    The owner pushes every input sample through pushSample() and calls analyse() every hop.
    A coarse difference-function search runs on a DC-blocked copy decimated to about 11 kHz;
    up to six candidates are then refined on the full-rate input. Voicing has hysteresis,
    octave errors and sudden jumps are guarded against, and the output is smoothed. In noise and
    breath, a whole fraction of the chosen period that scores nearly as well wins over it, and the
    period is measured over several periods (the noise rules, PeriodTrackerNoiseRules.cpp;
    noiseRules = false leaves them out).

    All periods are in full-rate samples unless marked as decimated. prepare() allocates;
    pushSample() and analyse() never do. Members are public: the owner writes lowLatency and
    refHoldLimit directly and reads the three outputs after each analysis.
*/
struct PeriodTracker
{
    /** Computes the configuration for a rate and pitch range, sizes the buffers, resets all state.
        Leaves lowLatency and refHoldLimit to the caller. */
    void prepare (double sampleRate, double minHz, double maxHz);

    /** The per-sample input stage: DC blocker, decimation, ring buffer. x must be finite.
        Defined below, inline: it runs for every sample. */
    void pushSample (float x);

    /** One analysis. buffer is the owner's raw input ring (power-of-two length, mask = length - 1);
        writePos is the number of samples written so far, so the newest is buffer[(writePos - 1) & mask]. */
    void analyse (const float* buffer, long long mask, long long writePos);

    // Configuration, set by prepare().
    double sampleRate = 44100.0;
    int decimation = 4;
    int windowMax = 256; ///< normal analysis window, decimated samples
    int windowMin = 88;  ///< shortest adaptive window, decimated samples
    int lagMin = 11;     ///< decimated
    int lagMax = 159;    ///< decimated
    int ringSize = 417;
    int refineSteps = 5;
    int energyStride = 3;
    int inputCopySize = 1681;
    double periodFloor = 0.0;
    double periodCeiling = 0.0;
    double hpCoeff = 0.0;
    bool lowLatency = false; ///< written by the owner
    int refHoldLimit = 1;    ///< analyses in two seconds; written by the owner
    /// written by the owner: false leaves out the rules against sub-harmonic and octave errors in noise
    /// and breath (for comparisons; the tracker is then exactly as it was before them)
    bool noiseRules = true;

    /** Which noise rule changed an analysis. */
    enum class NoiseRule
    {
        none,
        shorterPeriod, ///< a whole fraction of the period scored nearly as well, so it won (or ended a hold)
        longerLags     ///< the period was measured again over whole multiples of itself
    };
    // Diagnostics for tests and reports; never saved, never shown to hosts.
    NoiseRule lastNoiseRule = NoiseRule::none; ///< the rule that changed the last analysis
    unsigned int noiseRuleChanges = 0;         ///< analyses the rules changed since prepare()

    // Buffers, sized by prepare() and never reallocated afterwards.
    /// 2 x ringSize; every sample stored twice so the newest ringSize are contiguous
    std::vector<float> ring;
    std::vector<float> normDiff;  ///< lagMax + 2; normalised difference per decimated lag
    std::vector<float> inputCopy; ///< inputCopySize; newest full-rate samples, oldest first

    // Input stage.
    int ringPos = 0;
    int decimPhase = 0;
    double decimSum = 0.0;
    double hpLastIn = 0.0;
    double hpLastOut = 0.0;

    // Analysis state.
    int fullWindow = 0;
    double acceptedPeriod = 0.0;
    int jumpHoldCount = 0;
    int unvoicedCount = 1000;
    int voicedCount = 0;
    double recentPeriods[3] = {0.0, 0.0, 0.0};
    bool outputValid = false;  ///< output: outputPeriod holds a confirmed period
    double outputPeriod = 0.0; ///< output: smoothed period, full-rate samples
    double confidence = 0.0;   ///< output: 1 - min(score, 1) of the last analysis, 0 in silence
    bool refValid = false;
    double refPeriod = 0.0;
    int refAge = 0;

private:
    /** A period (full-rate samples) with its score (0 = exact repetition); an analysis holds at most six. */
    struct Candidate
    {
        double period = 0.0;
        double score = 1.0;
        float depth = 1.0f; ///< of its coarse minimum
    };
    static constexpr int maxCandidates = 6;
    /// room for the whole fractions of the best period that the breath rule adds when they are missing
    static constexpr int maxAddedFractions = 2;
    static constexpr int candidateRoom = maxCandidates + maxAddedFractions;

    /** A local minimum of normDiff: decimated lag and interpolated depth. */
    struct Minimum
    {
        int lag = 0;
        float depth = 0.0f;
    };
    std::vector<Minimum> minima;     ///< room for every local minimum of the lag range (no two are adjacent)
    std::vector<int> minimumLags;    ///< their lags, as found; the same room
    std::vector<double> lagEnergies; ///< lagMax; energy of the window lagged by 1 .. lagMax decimated samples

    /** The lag loop's instruction set, chosen by prepare() for this processor. */
    PeriodTrackerSums::Kernel crossKernel = PeriodTrackerSums::Kernel::plain;

    /** The full-rate window of the current analysis, split by stride phase for the refinement's sums. */
    PeriodTrackerSums::StridedWindow stridedWindow;

    /** Refines one candidate on the full-rate window; period and score may alias the candidate's own.
        The sums read the window through stridedWindow, which analyse() has loaded from it. */
    void fineEval (const float* window, double windowEnergy, double startPeriod, double& period,
                   double& score) const
    {
        fineEval (window, windowEnergy, startPeriod, period, score, refineSteps);
    }
    /** The same, walking at most `steps` samples downhill before the parabola. */
    void fineEval (const float* window, double windowEnergy, double startPeriod, double& period,
                   double& score, int steps) const;

    /** Normalised squared difference between the loaded full-rate window and itself lag samples earlier:
        0 for an exact repetition, near 1 for unrelated segments. */
    double lagMismatch (double windowEnergy, int lag) const;

    /** Picks among refined candidates (in lag order): the best score, an acceptable shorter period
        before it, or for up to seven analyses an acceptable one near acceptedPeriod (jumpHoldCount). */
    int chooseCandidate (const Candidate* candidates, int numCandidates);

    /** Noise rule: the shortest candidate before `chosen` at a whole fraction (1/2 .. 1/5) of its period
        whose dip and score are nearly as good as its own; else `chosen`. With held (the candidate continuity
        would hold), "nearly as good" is stricter. (PeriodTrackerNoiseRules.cpp) */
    int shortestWholeFraction (const Candidate* candidates, int chosen, bool held = false) const;

    /** Breath rule: in noise (the best candidate scores no better than noise allows), the whole fractions
        (1/2 .. 1/5) of the best candidate's period that are not yet candidates, refined and added in lag
       order when they score nearly as well (at most maxAddedFractions). Returns the new number of candidates.
        (PeriodTrackerNoiseRules.cpp) */
    int addMissingFractions (Candidate* candidates, int numCandidates, const float* window,
                             double windowEnergy) const;

    /** Breath rule: when a candidate at a whole multiple (2 .. 6) of the chosen period scores clearly better
        than it, period becomes that candidate's period divided by the multiple, and score its score (the
        evidence that there is a period at all). (PeriodTrackerNoiseRules.cpp) */
    void measureOverMultiple (const Candidate* candidates, int numCandidates, int chosen, double& period,
                              double& score) const;

    /** Breath rule: where the score shows noise (normal latency only), period is measured again over the
        longest whole multiple of itself (2 .. 5, within the window's length) that still repeats about as well
        and agrees with it; score is the period's own. (PeriodTrackerNoiseRules.cpp) */
    void measureOverLongerLags (const float* window, double windowEnergy, double score, double& period);

    /** Counts an analysis the noise rules changed (once, whichever rules changed it). */
    void noteNoiseRule (NoiseRule rule);

    /** inputCopy = the newest inputCopySize samples of the owner's ring, oldest first. */
    void copyNewestInput (const float* buffer, long long mask, long long writePos);

    /** Fills normDiff[1 .. lagMax] from the newest win decimated samples x[0 .. win - 1] of energy e0. */
    void computeNormDiff (const float* x, int win, double e0);

    /** Interpolated depth of the local minimum of normDiff at decimated lag tau. */
    float minimumDepth (int tau) const;

    /** Lag of the decimated minimum at tau, interpolated and converted to full-rate samples. */
    double interpolatedPeriod (int tau) const;

    void finishUnvoiced (double newConfidence);
    void finishVoiced (double period, double score);
};

inline void PeriodTracker::pushSample (float x)
{
    // One-pole DC blocker; the tiny constant keeps the recursion out of subnormal numbers.
    const double in = x;
    const double y = hpCoeff * hpLastOut + (in - hpLastIn) + 1e-25;
    hpLastIn = in;
    hpLastOut = y;

    // Decimate by averaging; every value goes into the ring twice so the newest ringSize are contiguous.
    decimSum += y;
    if (++decimPhase >= decimation)
    {
        const float v = (float) (decimSum / decimation);
        decimSum = 0.0;
        decimPhase = 0;
        float* r = ring.data();
        r[ringPos] = v;
        r[ringPos + ringSize] = v;
        if (++ringPos == ringSize)
            ringPos = 0;
    }
}
