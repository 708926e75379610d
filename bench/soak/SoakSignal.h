#pragma once

#include <cmath>
#include <random>

/** An endless generated take, made one sample at a time (an hour never sits in memory): segments
    of 0.3 to 6 s, each a harmonic tone, a glide between two pitches, noise or silence, at random
    pitches (70 to 900 Hz) and levels. Deterministic for a seed. */
class SoakSignal
{
public:
    SoakSignal (double sampleRate, unsigned seed)
        : rate (sampleRate)
        , rng (seed)
    {
        startSegment();
    }

    float next()
    {
        if (left-- <= 0)
            startSegment();
        float x = 0.0f;
        switch (kind)
        {
            case Kind::tone:
            case Kind::glide:
            {
                hz *= glidePerSample;
                phase += hz / rate;
                phase -= std::floor (phase);
                double sum = 0.0;
                for (int h = 1; h <= 8; ++h)
                    sum += std::sin (2.0 * M_PI * h * phase) / h;
                x = (float) (level * 0.5 * sum);
                break;
            }
            case Kind::noise:
                x = (float) (level * (2.0 * unit (rng) - 1.0));
                break;
            case Kind::silence:
                break;
        }
        return x;
    }

private:
    enum class Kind
    {
        tone,
        glide,
        noise,
        silence
    };

    void startSegment()
    {
        kind = (Kind) (rng() % 4);
        const double seconds = 0.3 + 5.7 * unit (rng);
        left = (long long) (seconds * rate);
        level = 0.02 + 0.6 * unit (rng);
        hz = 70.0 * std::pow (900.0 / 70.0, unit (rng));
        const double endHz = 70.0 * std::pow (900.0 / 70.0, unit (rng));
        glidePerSample = kind == Kind::glide ? std::pow (endHz / hz, 1.0 / (double) left) : 1.0;
    }

    double rate;
    std::mt19937 rng;
    std::uniform_real_distribution<double> unit{0.0, 1.0};
    Kind kind = Kind::silence;
    long long left = 0;
    double level = 0.0, hz = 100.0, glidePerSample = 1.0, phase = 0.0;
};
