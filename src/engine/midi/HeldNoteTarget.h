#pragma once

#include "engine/midi/MidiChannels.h"

/** Chooses, among the notes held on the MIDI channels, the one a sung pitch is corrected to: the nearest,
    in the octave nearest the voice (a note played an octave above the singer still names the singer's
    note; the voice is never moved by octaves). As with the scale's steps, the note followed stays
    followed unless another is more than holdMarginCents closer, so a voice between two held notes does
    not flip between them; a note released is dropped at once.

    No allocation; one owner thread. */
class HeldNoteTarget
{
public:
    static constexpr double holdMarginCents = 10.0;

    /** The target for hz: the chosen note's pitch (its channel's bend included, equal temperament under
        a4Hz) in the octave nearest hz. hz itself when no note is held or hz is not above 0. */
    double choose (const MidiChannels& midi, double hz, double a4Hz) noexcept;

    /** Forgets the note followed. */
    void forget() noexcept { channel = note = -1; }

    /** The note followed since the last choose(); -1 for none. */
    int followedNote() const noexcept { return note; }
    int followedChannel() const noexcept { return channel; }

private:
    int channel = -1, note = -1;
};
