/*
 * Runs the take through the tracker, passing each analysis's pitch and confidence to the detector
 * and counting voiced ones; finish() then closes and evaluates.
 */
#include "engine/detect/TrackedDetection.h"

void TrackedDetection::prepare (const Detect::ScaleEntry* entries, int numEntries, double rate)
{
    run.prepare (rate);
    voiced = total = 0;
    // The detector's rate is analyses per second (sample rate over hop), so run must be prepared
    // first.
    detector.prepare (entries, numEntries, rate / run.hopSamples());
}

void TrackedDetection::push (const float* samples, int numSamples)
{
    run.push (samples, numSamples,
              [this] (const PeriodTracker& tracker, long long)
              {
                  const double hz = run.pitchHz();
                  voiced += hz > 0.0 ? 1 : 0;
                  ++total;
                  detector.push (hz, tracker.confidence);
                  if (onAnalysis)
                      onAnalysis (hz, tracker.confidence);
              });
}

const Detect::Result& TrackedDetection::finish()
{
    // Closing the take first lets its final note count in the evaluation.
    detector.finishTake();
    return detector.evaluate();
}
