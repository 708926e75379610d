/*
 * Feeds a mono stream through TrackerRun and records a (seconds, Hz) point for each analysis it
 * runs; prepare must come before push and restarts the history.
 */
#include "PitchFollower.h"

void PitchFollower::prepare (double rate, bool lowLatency)
{
    run.prepare (rate, lowLatency);
    history.clear();
}

void PitchFollower::push (const float* samples, int numSamples)
{
    run.push (samples, numSamples,
              [this] (const PeriodTracker&, long long written)
              {
                  // written counts the samples fed so far, so written - 1 is the newest sample's
                  // index: at 48000 Hz, written 144 gives (144 - 1) / 48000 ≈ 0.00298 s.
                  const double seconds = (double) (written - 1) / run.sampleRate();
                  history.push_back ({(float) seconds, (float) run.pitchHz()});
              });
}
