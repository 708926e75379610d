/*
 * Keeps the dry input in a power-of-two ring and crossfades its delayed copy over the engine's
 * output; prepare() must run before process(), which does nothing while the ring is empty.
 */
#include "core/CompareSwitch.h"

#include <algorithm>
#include <cmath>

void CompareSwitch::prepare (double sampleRate)
{
    size_t size = 1;
    // The smallest power of two above the longest delay: at 44100 Hz, 0.25 s is 11025 samples, so
    // the ring holds 16384 and mask is 16383.
    while ((double) size < maxDelaySeconds * sampleRate + 1.0)
        size *= 2;
    ring.assign (size, 0.0f);
    mask = (unsigned) size - 1;
    writeIndex = 0;
    step = (float) (1.0 / std::max (1.0, fadeMs * 0.001 * sampleRate));
}

void CompareSwitch::process (const float* dry, float* out, int numSamples, int latencySamples,
                             bool on) noexcept
{
    if (ring.empty())
        return;
    const unsigned delay = (unsigned) std::clamp (latencySamples, 0, (int) mask);
    const float target = on ? 1.0f : 0.0f;
    for (int i = 0; i < numSamples; ++i)
    {
        ring[writeIndex & mask] = dry[i];
        // writeIndex is unsigned, so the subtraction wraps modulo 2^32, and because the size is a
        // power of two the mask still finds the right slot across that wrap.
        const float delayed = ring[(writeIndex - delay) & mask];
        ++writeIndex;

        // A linear ramp: at 44100 Hz, 10 ms is 441 samples, so each sample moves gain by about
        // 0.00227.
        if (gain != target)
            gain = on ? std::min (1.0f, gain + step) : std::max (0.0f, gain - step);
        if (gain >= 1.0f)
            out[i] = delayed; // exactly the input, not a blend that rounds
        else if (gain > 0.0f)
            out[i] += gain * (delayed - out[i]);
    }
}
