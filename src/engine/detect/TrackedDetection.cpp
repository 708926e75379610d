#include "TrackedDetection.h"

#include <algorithm>
#include <cmath>

void TrackedDetection::prepare (const Detect::ScaleEntry* entries, int numEntries, double rate)
{
    sampleRate = rate;
    tracker.prepare (rate, 70.0, 1000.0);
    hop = std::max (16, (int) std::lround (0.003 * rate));
    tracker.refHoldLimit = std::max (1, (int) (2.0 * rate / hop));
    ring.assign ((size_t) ringSize, 0.0f);
    written = voiced = total = 0;
    countdown = hop;
    detector.prepare (entries, numEntries, rate / hop);
}

void TrackedDetection::push (const float* samples, int numSamples)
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
        const bool isVoiced = tracker.outputValid && tracker.outputPeriod > 0.0;
        voiced += isVoiced ? 1 : 0;
        ++total;
        detector.push (isVoiced ? sampleRate / tracker.outputPeriod : 0.0, tracker.confidence);
    }
}

const Detect::Result& TrackedDetection::finish()
{
    detector.finishTake();
    return detector.evaluate();
}
