/*
 * Renders a per-frame pitch track as a harmonic tone read from precomputed wavetables. render maps
 * each output sample to a fractional frame, glides the pitch, smooths a voicing gain, advances a
 * wrapped phase and reads the table whose partials fit below 0.45 of the rate.
 */
#include "Resynthesis.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Resynthesis
{
namespace
{
constexpr int tableSize = 2048;
constexpr int maxPartials = 12;

/** tables[k - 1]: one period with partials 1..k. */
const std::array<std::vector<float>, maxPartials>& tables()
{
    // Built once on first call; each table holds tableSize + 1 points, so reading j + 1 with j at
    // most 2047 stays inside.
    static const auto all = []
    {
        std::array<std::vector<float>, maxPartials> t;
        const double twoPi = 6.283185307179586;
        for (int k = 1; k <= maxPartials; ++k)
        {
            auto& table = t[(size_t) (k - 1)];
            table.resize (tableSize + 1);
            for (int i = 0; i <= tableSize; ++i)
            {
                double v = 0.0;
                for (int p = 1; p <= k; ++p)
                    v += std::sin (twoPi * p * i / tableSize) / p;
                table[(size_t) i] = (float) (0.3 * v);
            }
        }
        return t;
    }();
    return all;
}
} // namespace

std::vector<float> render (const float* frames, int numFrames, double framesPerSecond, double rate)
{
    const auto& t = tables();
    // 1000 frames at 100 per second rendered at 44100 Hz give 441000 samples.
    const auto numSamples = (size_t) std::llround (numFrames / framesPerSecond * rate);
    std::vector<float> out (numSamples, 0.0f);
    // A one-pole coefficient with a 5 ms time constant: at 44100 Hz, 1 - exp(-1/220.5) is about
    // 0.0045 per sample.
    const double fade = 1.0 - std::exp (-1.0 / (0.005 * rate));
    double phase = 0.0, gain = 0.0, lastHz = 0.0;
    for (size_t n = 0; n < numSamples; ++n)
    {
        const double position = (double) n / rate * framesPerSecond;
        // Rounding numSamples up can carry position past the last frame; the clamp keeps i on a
        // real frame, so at least one frame is expected.
        const int i = std::min (numFrames - 1, (int) position);
        const double here = frames[i];
        const double next = i + 1 < numFrames ? frames[i + 1] : 0.0;
        double hz = here;
        if (here > 0.0 && next > 0.0) // glide between voiced frames in log frequency
            hz = here * std::exp2 ((position - i) * std::log2 (next / here));
        gain += ((here > 0.0 ? 1.0 : 0.0) - gain) * fade;
        if (hz > 0.0)
            lastHz = hz;
        // Inside a fade-out the frame reads 0 Hz, so the pitch heard last carries on while the
        // gain decays.
        hz = lastHz; // a fade-out keeps the last pitch
        phase += hz / rate;
        phase -= std::floor (phase);
        // Silent samples still advance the phase, so a new voiced run starts from a continuous
        // phase.
        if (gain < 1.0e-4)
            continue;
        // At 44100 Hz, a 2000 Hz tone gets 9 partials and a 100 Hz tone the full 12; the max
        // guards a zero pitch.
        const int partials = std::clamp ((int) (0.45 * rate / std::max (hz, 1.0)), 1, maxPartials);
        const auto& table = t[(size_t) (partials - 1)];
        const double x = phase * tableSize;
        const int j = (int) x;
        const double f = x - j;
        out[n] = (float) (gain * (table[(size_t) j] + f * (table[(size_t) j + 1] - table[(size_t) j])));
    }
    return out;
}
} // namespace Resynthesis
