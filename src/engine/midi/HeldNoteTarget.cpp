/*
 * Searches every held note for the one nearest the voice after moving it into the voice's nearest
 * octave. The followed channel and note are kept while they stay within holdMarginCents of the
 * best.
 */
#include "engine/midi/HeldNoteTarget.h"

#include <cmath>

double HeldNoteTarget::choose (const MidiChannels& midi, double hz, double a4Hz) noexcept
{
    // A released note is dropped before the search, so it cannot be kept as followed.
    if (!midi.isHeld (channel, note))
        forget();
    if (!(hz > 0.0) || !midi.anyHeld())
        return hz;

    struct Candidate
    {
        int channel = -1, note = -1;
        double cents = 1.0e9, hz = 0.0; ///< distance from the voice; the note's nearest instance
    };
    Candidate best, followed;
    midi.forEachHeld (
        [&] (int c, int n)
        {
            const double noteHz = midi.noteHz (c, n, a4Hz);
            const double above = 1200.0 * std::log2 (hz / noteHz);
            const double octaves = std::round (above / 1200.0);
            // For a voice at 440 Hz and a note at 220 Hz: above is 1200, octaves is 1, the
            // distance is 0 and the target is 440 Hz.
            const Candidate here{c, n, std::abs (above - 1200.0 * octaves), noteHz * std::exp2 (octaves)};
            if (here.cents < best.cents)
                best = here;
            if (c == channel && n == note)
                followed = here;
        });

    const Candidate& chosen =
        followed.note >= 0 && followed.cents <= best.cents + holdMarginCents ? followed : best;
    channel = chosen.channel;
    note = chosen.note;
    return chosen.hz;
}
