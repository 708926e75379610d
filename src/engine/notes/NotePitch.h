#pragma once

/** A pitch as MIDI sends it: a key number and a pitch bend from that key, for the sung-note output.

    Pitches are counted in "key cents", 100 per equal-tempered semitone with key 69 at the reference A4
    (the plug-in's tuning, so that an instrument tuned like the plug-in plays the notes at their pitch).
    The bend range is fixed at +-2 semitones, the MIDI default; every bend sent is within +-50 cents of its
    key, a resolution of 0.024 cent. */
struct NotePitch
{
    static constexpr int bendRangeSemitones = 2;

    int key = 60;           ///< 0..127
    double bendCents = 0.0; ///< -50..+50 from the key (more only at the ends of the key range)

    /** The key cents of hz under the reference a4Hz. */
    static double keyCents (double hz, double a4Hz);

    /** The nearest key; a pitch at or near a quarter tone goes to the natural it is named after (a
        half-flat lowers the natural above, a half-sharp raises the one below; between E and F, and B and C,
        the lower is raised), so that notation shows the note's name. For a step's pitch. */
    static NotePitch named (double keyCents);

    /** The nearest key, whatever the name: for a pitch that is not corrected. */
    static NotePitch nearest (double keyCents);

    /** The 14-bit pitch-bend value of bendCents under bendRangeSemitones (8192 = none). */
    int bendValue() const;
};
