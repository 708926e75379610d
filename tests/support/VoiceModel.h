#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Pieces of the synthetic sung voice shared by the test-signal generators.
namespace VoiceModel
{
/** Two-pole resonator: one formant of the vowel, shaping a sawtooth-like glottal source. */
struct Resonator
{
    double a1 = 0, a2 = 0, gain = 0, y1 = 0, y2 = 0;

    Resonator (double hz, double bandwidthHz, double sampleRate)
    {
        const double r = std::exp (-M_PI * bandwidthHz / sampleRate);
        a1 = 2.0 * r * std::cos (2.0 * M_PI * hz / sampleRate);
        a2 = -r * r;
        gain = 1.0 - r;
    }

    double process (double x)
    {
        const double y = gain * x + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

/** Scales samples so their peak is 0.5: the formant filters' gain depends on the rate, and every rate
    should sing at the same level. Silence stays silence. */
inline void normaliseToHalfScale (std::vector<float>& samples)
{
    float peak = 0.0f;
    for (float x : samples)
        peak = std::max (peak, std::abs (x));
    if (peak > 0.0f)
        for (auto& x : samples)
            x *= 0.5f / peak;
}
} // namespace VoiceModel
