#pragma once

#include <cstdint>

/** What 16 MIDI channels have said so far about notes: the notes held, and each channel's pitch bend and
    bend range (RPN 0). Fed one message at a time by take(); program changes and bank selects are the
    presets' (core/presets/ProgramSelect).

    Anything that is not a well-formed channel message is ignored: SysEx, system messages, data bytes
    at or above 128, a message shorter than its status needs, a note-off for a note not held. A message
    starting with a data byte uses the last channel status (running status); a system common message or
    SysEx cancels it. Bend range: 2 semitones until RPN 0 sets another (controller 101/100 = 0/0, then
    data entry 6 = semitones, 38 = cents); reset all controllers (121) centres the bend and deselects the
    RPN but keeps the range. All notes off (123) and all sound off (120) release the channel's notes.
    The sustain pedal is not followed: a note is held from its note-on to its note-off.

    Plain data of fixed size: no method allocates or locks; one owner thread. */
class MidiChannels
{
public:
    static constexpr int numChannels = 16;
    static constexpr double defaultBendRangeSemitones = 2.0;

    /** Forgets every note, bend, range and the running status. */
    void reset() noexcept;

    /** Takes one message of size bytes. */
    void take (const std::uint8_t* bytes, int size) noexcept;

    /** At least one note is held on some channel. */
    bool anyHeld() const noexcept { return heldCount > 0; }
    /** How many (channel, note) pairs are held. */
    int numHeld() const noexcept { return heldCount; }
    bool isHeld (int channel, int note) const noexcept;

    /** The channel's bend in semitones: its position times its range. */
    double bendSemitones (int channel) const noexcept;
    /** The channel's bend range in semitones (RPN 0). */
    double bendRangeSemitones (int channel) const noexcept;

    /** The pitch a held note sounds at: equal-tempered under a4Hz, moved by its channel's bend. */
    double noteHz (int channel, int note, double a4Hz) const noexcept;

    /** Calls visit (channel, note) for every held note, channel by channel, notes upward. */
    template <typename Visit>
    void forEachHeld (Visit&& visit) const
    {
        for (int c = 0; c < numChannels && heldCount > 0; ++c)
            for (int w = 0; w < 2; ++w)
                for (std::uint64_t bits = held[c][w]; bits != 0; bits &= bits - 1)
                    visit (c, 64 * w + __builtin_ctzll (bits));
    }

private:
    struct Channel
    {
        int bend = 8192; ///< 14-bit position, 8192 = none
        int rangeSemitones = 2, rangeCents = 0;
        int rpnMsb = 127, rpnLsb = 127; ///< selected registered parameter; 127/127 = none
    };

    void noteOn (int channel, int note) noexcept;
    void noteOff (int channel, int note) noexcept;
    void allNotesOff (int channel) noexcept;
    void controller (int channel, int number, int value) noexcept;

    std::uint64_t held[numChannels][2] = {};
    int heldCount = 0;
    Channel channels[numChannels];
    int runningStatus = 0; ///< last channel status byte, 0 = none
};
