#include "PitchMeasure.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The engine's accuracy tests lean on this measurement, so it has to be far better than the
// 1-cent tolerances they use: 0.1 cent here on known synthetic tones.
TEST (PitchMeasure, SteadyTonesWithinATenthOfACent)
{
    struct Case
    {
        const char* name;
        double hz;
        double sampleRate;
        int numHarmonics; // 0 = pure sine
        float noiseLevel;
        double seconds;
    };
    const Case cases[] = {
        {"sine 311.127 Hz, 44.1k, 1 s", 311.127, 44100.0, 0, 0.0f, 1.0},
        {"sine 73.4 Hz, 48k, 0.5 s", 73.4, 48000.0, 0, 0.0f, 0.5},
        {"harmonic 233.08 Hz, 44.1k, 0.3 s", 233.08, 44100.0, 12, 0.0f, 0.3},
        {"harmonic 977 Hz, 96k, 0.2 s", 977.0, 96000.0, 12, 0.0f, 0.2},
        {"harmonic 150 Hz + noise, 44.1k, 1 s", 150.0, 44100.0, 12, 0.05f, 1.0},
        {"harmonic 316.55 Hz, 23 ms window", 316.55, 44100.0, 12, 0.0f, 0.0232},
    };
    for (const auto& c : cases)
    {
        const int n = (int) (c.seconds * c.sampleRate);
        auto x = c.numHarmonics == 0 ? TestSignals::sine (c.hz, c.sampleRate, n)
                                     : TestSignals::harmonicTone (c.hz, c.sampleRate, n, c.numHarmonics);
        if (c.noiseLevel > 0.0f)
        {
            const auto noise = TestSignals::noise (n, c.noiseLevel);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] += noise[i];
        }
        // The band holds the fundamental only, as the engine tests use it.
        const double measured =
            PitchMeasure::peakHz (x.data(), x.size(), c.sampleRate, 0.75 * c.hz, 1.4 * c.hz);
        EXPECT_NEAR (PitchMeasure::cents (measured, c.hz), 0.0, 0.1)
            << c.name << ": measured " << measured << " Hz for " << c.hz << " Hz";
    }
}

TEST (PitchMeasure, BandPicksThePartial)
{
    const auto x = TestSignals::harmonicTone (200.0, 44100.0, 44100, 12);
    // The second partial is weaker than the fundamental but the only peak in this band.
    EXPECT_NEAR (PitchMeasure::peakHz (x.data(), x.size(), 44100.0, 300.0, 500.0), 400.0, 400.0 * 6e-5);
}

TEST (PitchMeasure, SilenceAndDegenerateInputGiveZero)
{
    const std::vector<float> silence (4096, 0.0f);
    EXPECT_EQ (PitchMeasure::peakHz (silence.data(), silence.size(), 44100.0, 50.0, 2000.0), 0.0);
    const std::vector<float> dc (4096, 0.25f);
    EXPECT_EQ (PitchMeasure::peakHz (dc.data(), dc.size(), 44100.0, 50.0, 2000.0), 0.0);
    EXPECT_EQ (PitchMeasure::peakHz (silence.data(), 4, 44100.0, 50.0, 2000.0), 0.0);
    EXPECT_EQ (PitchMeasure::peakHz (silence, 5000, 100, 44100.0, 50.0, 2000.0), 0.0);
}

// A tone with a 5.5 Hz, +-50 cent vibrato: short windows follow it to within about a cent
// (a 1024-sample window averages the pitch over 23 ms, which flattens the extremes by ~1 %).
TEST (PitchMeasure, TrackFollowsAVibrato)
{
    const double sr = 44100.0, f0 = 300.0;
    const auto hzAt = [f0] (double t)
    { return f0 * std::exp2 (50.0 / 1200.0 * std::sin (2.0 * M_PI * 5.5 * t)); };
    const auto x = TestSignals::glidingTone (hzAt, sr, (int) sr, 12);
    const auto points = PitchMeasure::track (x, sr, 1024, 256, 0.75 * f0, 1.4 * f0);
    ASSERT_EQ (points.size(), (size_t) ((x.size() - 1024) / 256 + 1));
    double worst = 0.0;
    for (const auto& p : points)
        worst = std::max (worst, std::abs (PitchMeasure::cents (p.hz, hzAt (p.seconds))));
    EXPECT_LT (worst, 1.5);
}
