#pragma once

#include <cstdint>
#include <vector>

/** Synthetic test signals shared by the tests, benchmarks and tools. Deterministic for a given seed. */
namespace TestSignals
{
/** A sine of constant frequency. */
std::vector<float> sine (double hz, double sampleRate, int numSamples, float amplitude = 0.5f);

/** A tone with harmonics 1..numHarmonics at amplitude 1/k (a band-limited sawtooth), peak-normalised. */
std::vector<float> harmonicTone (double hz, double sampleRate, int numSamples, int numHarmonics = 12,
                                 float amplitude = 0.5f);

/** A tone whose frequency follows hzAt(time in seconds), with harmonics up to the Nyquist limit. */
template <typename HzFunction>
std::vector<float> glidingTone (HzFunction hzAt, double sampleRate, int numSamples, int numHarmonics = 12,
                                float amplitude = 0.5f);

/** White noise in [-amplitude, amplitude]. */
std::vector<float> noise (int numSamples, float amplitude, std::uint32_t seed = 1);

/** A sung phrase: notes of about 0.2-0.8 s joined by glides, natural vibrato and drift, a vowel-like
    spectrum, breath noise, and short pauses between phrases. Pitches lie between minHz and maxHz. */
std::vector<float> sungVoice (double sampleRate, double seconds, std::uint32_t seed = 7, double minHz = 110.0,
                              double maxHz = 520.0);

/** A voice singing the pitch contour hzPerSample (0 = silence, with 20 ms fades): the same vowel-like
    source and formants as sungVoice, peak-normalised to 0.5. */
std::vector<float> sungContour (const std::vector<float>& hzPerSample, double sampleRate,
                                std::uint32_t seed = 7);

} // namespace TestSignals

#include "TestSignals.inl"
