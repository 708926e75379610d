/*
 * Synthesises sung takes together with their ground truth: a true pitch for every sample and a
 * list of notes, each with its steady stretch and intended frequency. Singer turns a note pitch
 * and a sounding flag into one sample, adding vibrato, drift, a low-passed sawtooth pulse, gated
 * breath and three formants. randomMelody and phrase drive it with their own note schedules,
 * record the truth as they go, and normalise the peak to 0.5. addPinkNoise mixes in noise at a
 * ratio to the power of the voiced samples.
 */
#include "VoiceWithTruth.h"
#include "VoiceModel.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace VoiceWithTruth
{
namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

using VoiceModel::Resonator;

/** Turns a sung pitch (the note's, before vibrato) and a sounding flag into samples, one at a time. */
class Singer
{
public:
    // One generator feeds both the voice's noise and the callers' schedule draws, so the seed
    // fixes the whole take.
    Singer (double sampleRate, const Voice& voice, std::uint32_t seed)
        : rate (sampleRate)
        , v (voice)
        , rng (seed)
        , f1 (700.0, 110.0, sampleRate)
        , f2 (1220.0, 120.0, sampleRate)
        , f3 (2600.0, 160.0, sampleRate)
    {
        // The softer the pulse, the lower the cut-off of a one-pole low-pass on the sawtooth.
        const double cutoffHz = 6000.0 * (1.0 - v.glottalSoftness) + 400.0 * v.glottalSoftness;
        // One-pole low-pass coefficient for cutoffHz: a glottalSoftness of 0 gives 6000 Hz, and
        // 0.8 gives 1200 + 320 = 1520 Hz.
        smoothing = std::exp (-twoPi * cutoffHz / sampleRate);
    }

    /** One sample at note pitch noteHz (vibrato and drift added here); sets trueHz to the sung pitch, or 0
        while the voice is silent or fading. */
    float next (double noteHz, bool sounding, float& trueHz)
    {
        drift += (uni (rng) - 0.5) * 0.0004 - drift * 0.0002;
        vibratoPhase += twoPi * v.vibratoHz / rate;
        // An amplitude of vibratoCents / 2400 octaves is half of vibratoCents in cents, so
        // vibratoCents is the swing from trough to peak: 60 gives ±30 cents.
        const double vibrato = v.vibratoCents / 2400.0 * std::sin (vibratoPhase);
        const double hz = noteHz * std::exp2 (drift / 1200.0 + vibrato);

        envelope += ((sounding ? 1.0 : 0.0) - envelope) * (1.0 - std::exp (-1.0 / (0.02 * rate)));
        // The truth turns on only once the 20 ms envelope passes one half, about 14 ms after the
        // voice starts, and turns off as soon as the voice stops, so no fade carries a pitch.
        trueHz = sounding && envelope > 0.5 ? (float) hz : 0.0f;

        phase += hz / rate;
        phase -= std::floor (phase);
        const double saw = 2.0 * phase - 1.0;
        pulse = saw + smoothing * (pulse - saw);
        // Aspiration is strongest while the glottis is open (the first 60 % of the cycle).
        const double gate = v.glottalSoftness > 0.0 ? (phase < 0.6 ? 1.0 : 0.3) : 1.0;
        const double source = pulse + v.breath * gate * (uni (rng) - 0.5);
        const double voiced = f1.process (source) + 0.6 * f2.process (source) + 0.3 * f3.process (source);
        return (float) (envelope * voiced);
    }

    double uniform() { return uni (rng); }

private:
    double rate;
    Voice v;
    std::mt19937 rng;
    std::uniform_real_distribution<double> uni{0.0, 1.0};
    Resonator f1, f2, f3;
    double smoothing = 0.0, pulse = 0.0;
    double envelope = 0.0, phase = 0.0, vibratoPhase = 0.0, drift = 0.0;
};

void normalise (Take& take)
{
    VoiceModel::normaliseToHalfScale (take.samples);
}
} // namespace

Voice breathyVoice()
{
    Voice v;
    v.breath = 1.0;
    v.glottalSoftness = 0.8;
    return v;
}

Voice breathyVoice (double aspirationDb)
{
    // Measured: at breath 1 the aspiration lies 18.3 dB below the voice; its power goes with breath squared.
    Voice v = breathyVoice();
    // aspirationDb is how far below the voice the aspiration lies: 18.3 gives a breath of 1, and
    // 38.3 gives 0.1, which is 20 dB less power.
    v.breath = std::pow (10.0, (18.3 - aspirationDb) / 20.0);
    return v;
}

Take randomMelody (double sampleRate, double seconds, std::uint32_t seed, const Voice& voice, double minHz,
                   double maxHz)
{
    Take take;
    take.sampleRate = sampleRate;
    const auto n = (std::size_t) std::max (0.0, seconds * sampleRate);
    take.samples.resize (n);
    take.hz.resize (n);

    Singer singer (sampleRate, voice, seed);
    const double logMin = std::log2 (minHz), logMax = std::log2 (maxHz);
    double noteLog = 0.5 * (logMin + logMax), targetLog = noteLog;
    double noteLeft = 0.0, pauseLeft = 0.0;
    int notesInPhrase = 0;
    const double glideCoefficient = 1.0 - std::exp (-1.0 / (0.06 * sampleRate));

    for (std::size_t i = 0; i < n; ++i)
    {
        if (noteLeft <= 0.0 && pauseLeft <= 0.0)
        {
            if (++notesInPhrase > 6)
            {
                notesInPhrase = 0;
                pauseLeft = 0.15 + 0.3 * singer.uniform();
            }
            noteLeft = 0.2 + 0.6 * singer.uniform();
            targetLog = logMin + (logMax - logMin) * singer.uniform();
            // The glide has settled to within about 2 % after 0.25 s.
            const auto start = i + (std::size_t) ((pauseLeft + 0.25) * sampleRate);
            // A truth note runs from 0.25 s after the glide starts, past any pause, to the end of
            // the note. Notes whose steady stretch is 50 ms or shorter are left out, and the end
            // is clipped to the take.
            const auto end = i + (std::size_t) ((pauseLeft + noteLeft) * sampleRate);
            if (end > start + (std::size_t) (0.05 * sampleRate))
                take.notes.push_back ({start, std::min (end, n), std::exp2 (targetLog)});
        }
        const bool sounding = pauseLeft <= 0.0;
        if (sounding)
            noteLeft -= 1.0 / sampleRate;
        else
            pauseLeft -= 1.0 / sampleRate;
        noteLog += (targetLog - noteLog) * glideCoefficient;
        // Singer writes the true pitch straight into take.hz[i]. The recorded note pitch is the
        // bare target, with no vibrato or drift.
        take.samples[i] = singer.next (std::exp2 (noteLog), sounding, take.hz[i]);
    }
    normalise (take);
    return take;
}

Take phrase (double sampleRate, const std::vector<double>& noteHz, std::uint32_t seed, const Voice& voice)
{
    Take take;
    take.sampleRate = sampleRate;
    Singer singer (sampleRate, voice, seed);
    const auto silenceSamples = (std::size_t) (0.3 * sampleRate);
    const auto glideSamples = (std::size_t) (0.07 * sampleRate);

    std::vector<std::size_t> lengths;
    for (std::size_t k = 0; k < noteHz.size(); ++k)
        lengths.push_back ((std::size_t) ((0.4 + 0.4 * singer.uniform()) * sampleRate));
    std::size_t total = 2 * silenceSamples;
    for (auto length : lengths)
        total += length;
    take.samples.resize (total);
    take.hz.resize (total);

    std::size_t i = 0;
    float truth = 0.0f;
    // The leading silence runs at the first note's pitch, so that note's glide goes from its own
    // pitch to itself and is flat; an empty list uses 100 Hz.
    const double firstHz = noteHz.empty() ? 100.0 : noteHz.front();
    for (; i < silenceSamples; ++i)
        take.samples[i] = singer.next (firstHz, false, take.hz[i]);
    double previousHz = firstHz;
    for (std::size_t k = 0; k < noteHz.size(); ++k)
    {
        // A raised-cosine glide in log frequency, then the note itself.
        const std::size_t start = i;
        for (std::size_t j = 0; j < lengths[k]; ++j, ++i)
        {
            double hz = noteHz[k];
            if (j < glideSamples)
            {
                // w rises from 0 to just under 1 over 70 ms, and the pitch moves geometrically
                // between the notes, so the glide is smooth in cents.
                const double w = 0.5 - 0.5 * std::cos (M_PI * (double) j / (double) glideSamples);
                hz = previousHz * std::pow (noteHz[k] / previousHz, w);
            }
            take.samples[i] = singer.next (hz, true, take.hz[i]);
        }
        // The truth note starts after the glide and ends one past its last sample; each length is
        // at least 0.4 s, so it always outlasts the glide.
        take.notes.push_back ({start + glideSamples, i, noteHz[k]});
        previousHz = noteHz[k];
    }
    for (; i < total; ++i)
        take.samples[i] = singer.next (previousHz, false, truth), take.hz[i] = 0.0f;
    normalise (take);
    return take;
}

void addPinkNoise (Take& take, double snrDb, std::uint32_t seed)
{
    // Voice power is the mean square over samples that have a true pitch, so silences and fades
    // don't dilute it; a take with none is left unchanged.
    double voicePower = 0.0;
    std::size_t sounding = 0;
    for (std::size_t i = 0; i < take.samples.size(); ++i)
        if (take.hz[i] > 0.0f)
            voicePower += (double) take.samples[i] * take.samples[i], ++sounding;
    if (sounding == 0)
        return;
    voicePower /= (double) sounding;

    // White noise through three leaky integrators (an economical pink filter).
    std::mt19937 rng (seed);
    std::normal_distribution<double> gauss (0.0, 1.0);
    std::vector<double> pink (take.samples.size());
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, noisePower = 0.0;
    for (auto& p : pink)
    {
        const double white = gauss (rng);
        b0 = 0.99765 * b0 + white * 0.0990460;
        b1 = 0.96300 * b1 + white * 0.2965164;
        b2 = 0.57000 * b2 + white * 1.0526913;
        p = b0 + b1 + b2 + white * 0.1848;
        noisePower += p * p;
    }
    noisePower /= (double) pink.size();
    // Scales the noise so that its mean power over the whole take is voicePower × 10^(-snrDb/10).
    // At 20 dB the noise has a hundredth of the voice's power, which is a tenth of its amplitude.
    const double gain = std::sqrt (voicePower / noisePower * std::pow (10.0, -snrDb / 10.0));
    for (std::size_t i = 0; i < pink.size(); ++i)
        take.samples[i] += (float) (gain * pink[i]);
}

} // namespace VoiceWithTruth
