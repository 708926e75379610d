#include "PitchFollower.h"

#include <algorithm>
#include <cmath>

void PitchFollower::prepare (double rate, bool lowLatency)
{
    sampleRate = rate;
    // The same range, hop and reference hold as the engine gives its tracker.
    tracker.prepare (rate, 70.0, 1000.0);
    hop = std::max (16, (int) std::lround (0.003 * rate));
    tracker.refHoldLimit = std::max (1, (int) (2.0 * rate / hop));
    tracker.lowLatency = lowLatency;
    ring.assign ((size_t) ringSize, 0.0f);
    written = 0;
    countdown = hop;
    history.clear();
}

void PitchFollower::push (const float* samples, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        float x = samples[i];
        if (!(std::abs (x) < 1.0e6f)) // what the engine stores for NaN, infinities and absurd values
            x = 0.0f;
        ring[(size_t) (written & (ringSize - 1))] = x;
        ++written;
        tracker.pushSample (x);

        if (--countdown > 0)
            continue;
        countdown = hop;
        tracker.analyse (ring.data(), ringSize - 1, written);

        const double hz =
            tracker.outputValid && tracker.outputPeriod > 0.0 ? sampleRate / tracker.outputPeriod : 0.0;
        history.push_back ({(float) ((double) (written - 1) / sampleRate), (float) hz});
    }
}
