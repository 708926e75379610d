#pragma once

#include "engine/PeriodTracker.h"

#include <algorithm>
#include <cmath>
#include <vector>

/** A PeriodTracker run over a mono stream outside the pitch engine, exactly as the engine runs its own:
    every sample into a 65536-sample ring and the tracker's input stage, an analysis every 3 ms, the
    engine's range (70..1000 Hz) and reference hold. For offline analysis: the renderer's plot,
    detection of a recorded take, reports and tests. prepare() allocates; push() does not. The owner
    may change the tracker's switches (lowLatency, noiseRules) after prepare(). */
class TrackerRun
{
public:
    static constexpr int ringSize = 65536;

    void prepare (double sampleRate, bool lowLatency = false)
    {
        rate = sampleRate;
        tracker.prepare (sampleRate, 70.0, 1000.0);
        hop = std::max (16, (int) std::lround (0.003 * sampleRate));
        tracker.refHoldLimit = std::max (1, (int) (2.0 * sampleRate / hop));
        tracker.lowLatency = lowLatency;
        ring.assign ((size_t) ringSize, 0.0f);
        written = 0;
        countdown = hop;
    }

    /** Feeds samples (one that is not finite or absurdly large counts as 0, as in the engine) and
        calls onAnalysis (const PeriodTracker&, long long samplesWritten) after each analysis. */
    template <typename OnAnalysis>
    void push (const float* samples, int numSamples, OnAnalysis&& onAnalysis)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float x = samples[i];
            if (!(std::abs (x) < 1.0e6f))
                x = 0.0f;
            ring[(size_t) (written & (ringSize - 1))] = x;
            ++written;
            tracker.pushSample (x);
            if (--countdown > 0)
                continue;
            countdown = hop;
            tracker.analyse (ring.data(), ringSize - 1, written);
            onAnalysis (static_cast<const PeriodTracker&> (tracker), written);
        }
    }

    /** The analysed pitch in Hz, or 0 when the last analysis was unvoiced. */
    double pitchHz() const
    {
        return tracker.outputValid && tracker.outputPeriod > 0.0 ? rate / tracker.outputPeriod : 0.0;
    }

    int hopSamples() const { return hop; }
    double sampleRate() const { return rate; }

    PeriodTracker tracker;

private:
    std::vector<float> ring;
    long long written = 0;
    int hop = 132;
    int countdown = 132;
    double rate = 44100.0;
};
