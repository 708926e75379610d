// MIDI in: a Standard MIDI File as --midi-targets reads it, and the same bytes as a live stream into the
// channels' state. Properties: bounded work and no crash for any bytes; a file read gives channel messages
// only, in time order, at no negative sample; the channels' state stays consistent (the held count is the
// notes held, each bend within its channel's range) whatever they are fed.
#include "MidiTargetsFile.h"
#include "engine/midi/MidiChannels.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void check (bool condition)
{
    if (!condition)
        std::abort();
}

void checkChannels (const MidiChannels& midi)
{
    int held = 0;
    midi.forEachHeld (
        [&] (int channel, int note)
        {
            check (channel >= 0 && channel < 16 && note >= 0 && note < 128);
            ++held;
        });
    check (held == midi.numHeld());
    for (int c = 0; c < 16; ++c)
    {
        const double range = midi.bendRangeSemitones (c);
        check (range >= 0.0 && range < 128.0);
        check (std::abs (midi.bendSemitones (c)) <= range);
        check (std::isfinite (midi.noteHz (c, 127, 466.0)) && midi.noteHz (c, 0, 415.0) > 0.0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto file = MidiTargetsFile::fromBytes (bytes, 44100.0);
    MidiChannels midi;
    if (file.error.isEmpty())
    {
        long long last = 0;
        for (const auto& e : file.events)
        {
            check (e.sample >= last);
            last = e.sample;
            const int status = e.message.getRawData()[0];
            check (status >= 0x80 && status < 0xF0 && e.message.getRawDataSize() <= 3);
            midi.take (e.message.getRawData(), e.message.getRawDataSize());
        }
        checkChannels (midi);
    }

    // The bytes as a live stream, cut into messages of 1 to 4 bytes by the bytes themselves.
    midi.reset();
    for (size_t at = 0; at < size;)
    {
        const size_t length = std::min<size_t> (1 + data[at] % 4, size - at);
        midi.take (data + at, (int) length);
        at += length;
    }
    checkChannels (midi);
    return 0;
}
