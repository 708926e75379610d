#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/** Synthetic sung voices that keep their true pitch, sample by sample, for measuring a pitch tracker in
    noise and breath. The voice is the shared test voice's model (a sawtooth through three vowel formants,
    glides of about 60 ms, a little breath) with its pitch written down as it is sung. Deterministic for a
    given seed. */
namespace VoiceWithTruth
{
/** The steady stretch of one sung note: samples [start, end) at hz (before any vibrato). */
struct Note
{
    std::size_t start = 0, end = 0;
    double hz = 0.0;
};

struct Take
{
    double sampleRate = 44100.0;
    std::vector<float> samples;
    std::vector<float> hz;   ///< true pitch per sample; 0 where the voice is silent or fading
    std::vector<Note> notes; ///< every note's steady stretch, in order
};

/** How the voice is produced. */
struct Voice
{
    double breath = 0.02;         ///< aspiration noise in the glottal source (the shared voice: 0.02)
    double vibratoCents = 30.0;   ///< peak-to-peak depth of the vibrato
    double vibratoHz = 5.5;       ///< its rate
    double glottalSoftness = 0.0; ///< 0: a bright sawtooth source; towards 1: a rounder, breathier pulse
};

/** A breathy voice: strong aspiration, gated by the glottal cycle, over a soft source (about 18 dB below the
    voice). */
Voice breathyVoice();

/** The same breathy voice with its aspiration aspirationDb below the voice's power (the difference a take
   with it makes against the same take without it). */
Voice breathyVoice (double aspirationDb);

/** Random notes between minHz and maxHz of 0.2-0.8 s, joined by glides, in phrases of seven with short
    pauses between them (the shared test voice's melody). */
Take randomMelody (double sampleRate, double seconds, std::uint32_t seed, const Voice& voice = {},
                   double minHz = 110.0, double maxHz = 520.0);

/** The given notes in one phrase, each held for 0.4-0.8 s (seeded), joined by glides, with 0.3 s of
    silence before and after. */
Take phrase (double sampleRate, const std::vector<double>& noteHz, std::uint32_t seed,
             const Voice& voice = {});

/** Adds pink-ish noise (about -3 dB per octave over the audio band) throughout, snrDb below the voice's mean
    power while it sounds. */
void addPinkNoise (Take& take, double snrDb, std::uint32_t seed);

} // namespace VoiceWithTruth
