/*
 * Builds deterministic synthetic signals: a sine, a constant harmonic tone made through
 * glidingTone, seeded uniform noise, and two vowel-like voices. Both voices share one recipe: a
 * phase-accumulated sawtooth plus breath noise, passed through three formant resonators, scaled by
 * a 20 ms envelope and normalised to a 0.5 peak. sungVoice invents its own melody from a seeded
 * generator, while sungContour follows a given per-sample pitch in which 0 means silence.
 */
#include "TestSignals.h"
#include "VoiceModel.h"

#include <random>

namespace TestSignals
{
std::vector<float> sine (double hz, double sampleRate, int numSamples, float amplitude)
{
    // A negative numSamples yields an empty vector.
    std::vector<float> out ((size_t) std::max (0, numSamples));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * (float) std::sin (2.0 * M_PI * hz * (double) i / sampleRate);
    return out;
}

std::vector<float> harmonicTone (double hz, double sampleRate, int numSamples, int numHarmonics,
                                 float amplitude)
{
    return glidingTone ([hz] (double) { return hz; }, sampleRate, numSamples, numHarmonics, amplitude);
}

std::vector<float> noise (int numSamples, float amplitude, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out ((size_t) std::max (0, numSamples));
    for (auto& x : out)
        x = dist (rng);
    return out;
}

using VoiceModel::Resonator;

std::vector<float> sungVoice (double sampleRate, double seconds, std::uint32_t seed, double minHz,
                              double maxHz)
{
    const auto n = (size_t) std::max (0.0, seconds * sampleRate);
    std::vector<float> out (n);
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);

    Resonator f1 (700.0, 110.0, sampleRate), f2 (1220.0, 120.0, sampleRate), f3 (2600.0, 160.0, sampleRate);

    const double logMin = std::log2 (minHz), logMax = std::log2 (maxHz);
    double noteLog = 0.5 * (logMin + logMax), targetLog = noteLog;
    double noteLeft = 0.0, pauseLeft = 0.0, envelope = 0.0;
    double phase = 0.0, vibPhase = 0.0, drift = 0.0;
    int notesInPhrase = 0;

    for (size_t i = 0; i < n; ++i)
    {
        // A new note is drawn only when the current note and any pause have both run out. The
        // counter passes 6 on the seventh draw, so pauses precede notes 7, 14, 21 and so on, and
        // the note drawn with a pause starts after it.
        if (noteLeft <= 0.0 && pauseLeft <= 0.0)
        {
            if (++notesInPhrase > 6)
            {
                notesInPhrase = 0;
                pauseLeft = 0.15 + 0.3 * uni (rng);
            }
            noteLeft = 0.2 + 0.6 * uni (rng);
            targetLog = logMin + (logMax - logMin) * uni (rng);
        }

        // During a pause noteLeft is frozen, the envelope fades, and the pitch already glides
        // toward the next target.
        const bool sounding = pauseLeft <= 0.0;
        if (sounding)
            noteLeft -= 1.0 / sampleRate;
        else
            pauseLeft -= 1.0 / sampleRate;

        // Glide toward the note over about 60 ms, wander slowly, and add a 5.5 Hz vibrato of about 30 cents.
        noteLog += (targetLog - noteLog) * (1.0 - std::exp (-1.0 / (0.06 * sampleRate)));
        // drift is in cents: a leaky random walk, pulled back toward zero by 0.0002 of itself per
        // sample.
        drift += (uni (rng) - 0.5) * 0.0004 - drift * 0.0002;
        vibPhase += 2.0 * M_PI * 5.5 / sampleRate;
        // noteLog is in log2 Hz, so 0.025 octave of vibrato is 30 cents.
        const double hz = std::exp2 (noteLog + drift / 1200.0 + 0.025 * std::sin (vibPhase));

        envelope += ((sounding ? 1.0 : 0.0) - envelope) * (1.0 - std::exp (-1.0 / (0.02 * sampleRate)));

        phase += hz / sampleRate;
        // Wrapping keeps phase in [0, 1), so 2 phase - 1 below is a sawtooth from -1 to 1.
        phase -= std::floor (phase);
        // Glottal-like source: a sawtooth shaped by the formants, plus a little breath noise.
        const double source = 2.0 * phase - 1.0 + 0.02 * (uni (rng) - 0.5);
        const double voiced = f1.process (source) + 0.6 * f2.process (source) + 0.3 * f3.process (source);
        out[i] = (float) (envelope * voiced);
    }

    VoiceModel::normaliseToHalfScale (out);
    return out;
}

std::vector<float> sungContour (const std::vector<float>& hzPerSample, double sampleRate, std::uint32_t seed)
{
    std::vector<float> out (hzPerSample.size());
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    Resonator f1 (700.0, 110.0, sampleRate), f2 (1220.0, 120.0, sampleRate), f3 (2600.0, 160.0, sampleRate);
    const double fade = 1.0 - std::exp (-1.0 / (0.02 * sampleRate));
    // lastHz starts at 200 Hz so that a leading silence still advances the phase, while the
    // envelope holds the output at zero until the first voiced sample.
    double phase = 0.0, envelope = 0.0, lastHz = 200.0;

    for (size_t i = 0; i < out.size(); ++i)
    {
        const double hz = hzPerSample[i];
        const bool sounding = hz > 0.0;
        if (sounding)
            lastHz = hz;
        envelope += ((sounding ? 1.0 : 0.0) - envelope) * fade;
        phase += lastHz / sampleRate; // keeps the last pitch through the fade-out
        phase -= std::floor (phase);
        const double source = 2.0 * phase - 1.0 + 0.02 * (uni (rng) - 0.5);
        const double voiced = f1.process (source) + 0.6 * f2.process (source) + 0.3 * f3.process (source);
        out[i] = (float) (envelope * voiced);
    }

    VoiceModel::normaliseToHalfScale (out);
    return out;
}

} // namespace TestSignals
