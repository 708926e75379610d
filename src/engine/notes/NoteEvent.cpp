/*
 * Builds the three-byte MIDI channel messages of the sung-note output; each factory hands its
 * status nibble and two data values to one helper that stamps the sample, folds in the channel and
 * keeps data bytes to seven bits.
 */
#include "engine/notes/NoteEvent.h"

namespace
{
NoteEvent channelMessage (std::int64_t sample, int status, int channel, int first, int second)
{
    NoteEvent e;
    e.sample = sample;
    // Channels 1..16 map to the low nibble 0..15.
    e.bytes[0] = (std::uint8_t) (status | ((channel - 1) & 0x0F));
    e.bytes[1] = (std::uint8_t) (first & 0x7F);
    e.bytes[2] = (std::uint8_t) (second & 0x7F);
    e.size = 3;
    return e;
}
} // namespace

NoteEvent NoteEvent::noteOn (std::int64_t sample, int channel, int note, int velocity)
{
    // A velocity of 0 would read as a note-off (isNoteOn requires above 0), so it is raised to 1.
    return channelMessage (sample, 0x90, channel, note, velocity < 1 ? 1 : velocity);
}

NoteEvent NoteEvent::noteOff (std::int64_t sample, int channel, int note)
{
    return channelMessage (sample, 0x80, channel, note, 0);
}

NoteEvent NoteEvent::pitchBend (std::int64_t sample, int channel, int value)
{
    const int v = value < 0 ? 0 : (value > 16383 ? 16383 : value);
    // The clamped 14-bit value splits into low then high seven bits: 8192 gives 0 and 64.
    return channelMessage (sample, 0xE0, channel, v & 0x7F, v >> 7);
}

NoteEvent NoteEvent::controller (std::int64_t sample, int channel, int number, int value)
{
    return channelMessage (sample, 0xB0, channel, number, value);
}
