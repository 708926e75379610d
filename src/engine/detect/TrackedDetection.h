#pragma once

#include "engine/TrackerRun.h"
#include "engine/detect/MaqamDetector.h"

#include <functional>
#include <vector>

/** The detector fed by its own PeriodTracker, run over a recorded take the way the pitch engine runs
    its tracker (same range, a 3 ms hop, every sample through the input stage). For offline use:
    push the take's samples in any block sizes, then finish(). A sample that is not finite or absurdly
    large counts as 0. prepare() allocates; push() does not. */
class TrackedDetection
{
public:
    void prepare (const Detect::ScaleEntry* entries, int numEntries, double sampleRate);

    void push (const float* samples, int numSamples);

    /** The take ended: counts its final note and evaluates. */
    const Detect::Result& finish();

    /** Voiced analyses so far (the tracker's own voicing, before the detector's stability test). */
    long long voicedAnalyses() const { return voiced; }
    long long analyses() const { return total; }
    int hopSamples() const { return run.hopSamples(); }

    MaqamDetector detector;

    /** Called with every analysis as the detector gets it (a timeline listens to the same stream). */
    std::function<void (double hz, double confidence)> onAnalysis;

private:
    TrackerRun run;
    long long voiced = 0, total = 0;
};
