/*
 * Decodes raw MIDI channel messages into per-channel state. take settles the status, including
 * running status, and checks the length and data bytes before passing the message to the note,
 * controller or bend handling. The held notes are two 64-bit words per channel: note n is bit n &
 * 63 of word n >> 6. heldCount is kept in step with those bits so that anyHeld is a single
 * comparison.
 */
#include "engine/midi/MidiChannels.h"

#include <cmath>

namespace
{
/** How many data bytes follow a channel status (0x80..0xEF). */
int dataBytesOf (int status)
{
    const int kind = status & 0xF0;
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte; every other channel
    // kind carries two.
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}
} // namespace

void MidiChannels::reset() noexcept
{
    *this = MidiChannels();
}

void MidiChannels::take (const std::uint8_t* bytes, int size) noexcept
{
    if (bytes == nullptr || size <= 0)
        return;

    int status = bytes[0];
    int first = 1;
    if (status < 0x80)
    {
        // With no channel status seen yet, runningStatus is 0 and the message is dropped below.
        status = runningStatus; // running status: the data follow the last channel status
        first = 0;
    }
    else if (status >= 0xF0)
    {
        if (status <= 0xF7)
            runningStatus = 0; // SysEx and system common cancel it; real-time messages do not
        return;
    }
    else
        runningStatus = status;

    if (status == 0 || size - first < dataBytesOf (status))
        return;
    const int a = bytes[first];
    // The length check guarantees the second byte exists; a one-byte message uses 0, so it passes
    // the range test.
    const int b = dataBytesOf (status) == 2 ? bytes[first + 1] : 0;
    if (a > 127 || b > 127)
        return;

    const int channel = status & 0x0F;
    switch (status & 0xF0)
    {
        case 0x90:
            // A note-on with velocity 0 means note-off, as MIDI defines.
            if (b > 0)
                noteOn (channel, a);
            else
                noteOff (channel, a);
            break;
        case 0x80:
            noteOff (channel, a);
            break;
        case 0xB0:
            controller (channel, a, b);
            break;
        case 0xE0:
            // The least significant 7 bits come first: a=0, b=64 gives 8192, the centre.
            channels[channel].bend = a | (b << 7);
            break;
        default: // program change (the presets' own), aftertouch
            break;
    }
}

bool MidiChannels::isHeld (int channel, int note) const noexcept
{
    if (channel < 0 || channel >= numChannels || note < 0 || note > 127)
        return false;
    // For note 70, this reads word 1, bit 6.
    return (held[channel][note >> 6] >> (note & 63)) & 1u;
}

double MidiChannels::bendRangeSemitones (int channel) const noexcept
{
    // Masking with 15 keeps any channel argument inside the array.
    const auto& c = channels[channel & 15];
    return c.rangeSemitones + 0.01 * c.rangeCents;
}

double MidiChannels::bendSemitones (int channel) const noexcept
{
    // At range 2, a bend of 0 gives -2 semitones and 16383 gives about +1.9998.
    return (channels[channel & 15].bend - 8192) / 8192.0 * bendRangeSemitones (channel);
}

double MidiChannels::noteHz (int channel, int note, double a4Hz) const noexcept
{
    return a4Hz * std::exp2 ((note - 69 + bendSemitones (channel)) / 12.0);
}

void MidiChannels::noteOn (int channel, int note) noexcept
{
    // A repeated note-on is ignored, so each pair is counted once.
    if (isHeld (channel, note))
        return;
    held[channel][note >> 6] |= std::uint64_t{1} << (note & 63);
    ++heldCount;
}

void MidiChannels::noteOff (int channel, int note) noexcept
{
    if (!isHeld (channel, note))
        return; // never held: nothing to release
    held[channel][note >> 6] &= ~(std::uint64_t{1} << (note & 63));
    --heldCount;
}

void MidiChannels::allNotesOff (int channel) noexcept
{
    // The cleared bits are subtracted before they are zeroed, so heldCount stays equal to the set
    // bits.
    heldCount -= __builtin_popcountll (held[channel][0]) + __builtin_popcountll (held[channel][1]);
    held[channel][0] = held[channel][1] = 0;
}

void MidiChannels::controller (int channel, int number, int value) noexcept
{
    auto& c = channels[channel];
    // This reads the selection as it stood before this controller; changes made by 101 or 100
    // apply from the next message.
    const bool rpn0 = c.rpnMsb == 0 && c.rpnLsb == 0;
    switch (number)
    {
        case 101:
            c.rpnMsb = value;
            break;
        case 100:
            c.rpnLsb = value;
            break;
        case 99:
        case 98: // a non-registered parameter is selected: data entry no longer reaches RPN 0
            c.rpnMsb = c.rpnLsb = 127;
            break;
        case 6:
            if (rpn0)
            {
                // Coarse data entry also clears the cents, so a cents value from 38 only holds if
                // it arrives after 6.
                c.rangeSemitones = value;
                c.rangeCents = 0;
            }
            break;
        case 38:
            if (rpn0)
                c.rangeCents = value > 99 ? 99 : value;
            break;
        case 121:
            // The range is left as it is; only the bend and the RPN selection are reset.
            c.bend = 8192;
            c.rpnMsb = c.rpnLsb = 127;
            break;
        case 120:
        case 123:
            allNotesOff (channel);
            break;
        default:
            break;
    }
}
