#pragma once

#include <cstdint>

/** One short MIDI message of the sung-note output, stamped with the absolute input sample (counted from
    the engine's prepare) at which the note it belongs to starts or ends. Plain data. */
struct NoteEvent
{
    std::int64_t sample = 0;
    std::uint8_t bytes[3] = {};
    std::uint8_t size = 0; ///< 2 or 3

    static NoteEvent noteOn (std::int64_t sample, int channel, int note, int velocity);
    static NoteEvent noteOff (std::int64_t sample, int channel, int note);
    /** value: 0..16383, 8192 = no bend. */
    static NoteEvent pitchBend (std::int64_t sample, int channel, int value);
    static NoteEvent controller (std::int64_t sample, int channel, int number, int value);

    /** 1..16, as MIDI counts channels. */
    int channel() const { return (bytes[0] & 0x0F) + 1; }
    bool isNoteOn() const { return (bytes[0] & 0xF0) == 0x90 && bytes[2] > 0; }
    bool isNoteOff() const { return (bytes[0] & 0xF0) == 0x80; }
    bool isPitchBend() const { return (bytes[0] & 0xF0) == 0xE0; }
    /** The 14-bit bend of a pitch-bend message. */
    int bendValue() const { return bytes[1] | (bytes[2] << 7); }
};
