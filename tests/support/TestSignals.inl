#pragma once

#include <algorithm>
#include <cmath>

template <typename HzFunction>
std::vector<float> TestSignals::glidingTone (HzFunction hzAt, double sampleRate, int numSamples,
                                             int numHarmonics, float amplitude)
{
    std::vector<float> out ((size_t) std::max (0, numSamples));
    double phase = 0.0;
    double peak = 0.0;
    std::vector<double> raw (out.size());

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double hz = hzAt ((double) i / sampleRate);
        double v = 0.0;
        for (int k = 1; k <= numHarmonics && k * hz < 0.45 * sampleRate; ++k)
            v += std::sin (2.0 * M_PI * k * phase) / k;
        raw[i] = v;
        peak = std::max (peak, std::abs (v));
        phase += hz / sampleRate;
        phase -= std::floor (phase);
    }

    const double gain = peak > 0.0 ? amplitude / peak : 0.0;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (float) (raw[i] * gain);
    return out;
}
