/*
 * Checks that MidiChannels rebuilds per-channel state from raw MIDI bytes: which notes are held,
 * and each channel's pitch bend and its RPN 0 bend range. Each table row feeds a fresh
 * MidiChannels its messages in order, then reads the result back. Each message goes through its
 * own take call, so running status and the RPN selection must carry from one call to the next.
 */
#include "engine/midi/MidiChannels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

// Messages are fed one by one in table order, because later rows depend on state left by earlier
// ones, such as running status or the selected RPN.
void takeAll (MidiChannels& midi, const std::vector<Bytes>& messages)
{
    for (const auto& m : messages)
        midi.take (m.data(), (int) m.size());
}

/** RPN 0 on a channel: the bend range in semitones and cents. */
std::vector<Bytes> bendRange (int channel, int semitones, int cents)
{
    // The control-change status is 0xB0 ORed with the channel (0 to 15).
    const auto cc = (std::uint8_t) (0xB0 | channel);
    // CC 101 and 100 select RPN 0 (bend range); CC 6 then sets semitones and CC 38 sets cents. For
    // example, bendRange (3, 0, 50) gives a range of 0.5 semitones on channel 3.
    return {{cc, 101, 0}, {cc, 100, 0}, {cc, 6, (std::uint8_t) semitones}, {cc, 38, (std::uint8_t) cents}};
}

// Lets a table row append more messages to a bendRange sequence. The left side is taken by value,
// so it is extended and returned without touching the caller's vector.
std::vector<Bytes> operator+ (std::vector<Bytes> a, const std::vector<Bytes>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}
} // namespace

// Which notes are held after a stream of messages, well-formed or not.
TEST (MidiChannels, HeldNotes)
{
    struct Case
    {
        std::string name;
        std::vector<Bytes> messages;
        std::vector<std::pair<int, int>> held; ///< (channel, note)
    };
    const Case table[] = {
        {"note on", {{0x90, 60, 100}}, {{0, 60}}},
        {"note off", {{0x90, 60, 100}, {0x80, 60, 0}}, {}},
        {"velocity 0 is a note off", {{0x92, 60, 100}, {0x92, 60, 0}}, {}},
        {"the same note twice, one off", {{0x90, 60, 1}, {0x90, 60, 1}, {0x80, 60, 0}}, {}},
        {"channels apart", {{0x90, 60, 1}, {0x95, 60, 1}, {0x80, 60, 0}}, {{5, 60}}},
        {"note off without a note on", {{0x80, 61, 0}, {0x90, 60, 0}, {0x90, 62, 9}}, {{0, 62}}},
        {"running status", {{0x90, 60, 100}, {64, 100}, {67, 100}, {60, 0}}, {{0, 64}, {0, 67}}},
        {"SysEx ignored, and it cancels running status",
         {{0x90, 60, 100}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, {64, 100}},
         {{0, 60}}},
        {"real-time bytes keep running status", {{0x90, 60, 100}, {0xF8}, {64, 100}}, {{0, 60}, {0, 64}}},
        {"data bytes of 128 or more", {{0x90, 200, 100}, {0x90, 60, 0x80}, {0x90, 0xFF, 0xFF}}, {}},
        {"too short", {{0x90}, {0x90, 60}, {}, {0xE0, 1}}, {}},
        {"running status before any status", {{60, 100}}, {}},
        {"all notes off", {{0x90, 60, 1}, {0x90, 62, 1}, {0x91, 63, 1}, {0xB0, 123, 0}}, {{1, 63}}},
        {"all sound off", {{0x93, 60, 1}, {0xB3, 120, 0}}, {}},
        {"sustain is not followed", {{0xB0, 64, 127}, {0x90, 60, 1}, {0x80, 60, 0}}, {}},
        {"notes 0 and 127", {{0x90, 0, 1}, {0x9F, 127, 1}}, {{0, 0}, {15, 127}}},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        MidiChannels midi;
        takeAll (midi, c.messages);
        std::vector<std::pair<int, int>> held;
        // Expected lists are in channel-then-note order, such as {0, 0} before {15, 127}.
        // EXPECT_EQ compares element by element, so the order in which forEachHeld visits notes is
        // checked too.
        midi.forEachHeld ([&] (int channel, int note) { held.emplace_back (channel, note); });
        EXPECT_EQ (held, c.held);
        EXPECT_EQ (midi.numHeld(), (int) c.held.size());
        EXPECT_EQ (midi.anyHeld(), !c.held.empty());
    }
}

// Bend and bend range (RPN 0) per channel, and where a note then sounds.
TEST (MidiChannels, BendAndItsRange)
{
    struct Case
    {
        std::string name;
        std::vector<Bytes> messages;
        double rangeSemitones, bendSemitones; ///< on channel 3
    };
    // A bend is LSB + 128 * MSB, centred on 8192 and scaled by the range. For example, {0xE3, 0,
    // 80} gives (10240 - 8192) / 8192 * 2 = 0.5 semitone, and 127, 127 gives 8191 / 8192 of the
    // range.
    const Case table[] = {
        {"none", {}, 2.0, 0.0},
        {"a quarter tone up at the default range", {{0xE3, 0, 80}}, 2.0, 0.5},
        {"full down", {{0xE3, 0, 0}}, 2.0, -2.0},
        {"full up is one step short of the range", {{0xE3, 127, 127}}, 2.0, 2.0 * 8191.0 / 8192.0},
        {"RPN 0: one semitone", bendRange (3, 1, 0) + std::vector<Bytes>{{0xE3, 0, 96}}, 1.0, 0.5},
        {"RPN 0: 50 cents", bendRange (3, 0, 50) + std::vector<Bytes>{{0xE3, 0, 0}}, 0.5, -0.5},
        {"RPN 0: twelve semitones", bendRange (3, 12, 0) + std::vector<Bytes>{{0xE3, 0, 72}}, 12.0, 1.5},
        {"another channel's range", bendRange (4, 12, 0) + std::vector<Bytes>{{0xE3, 0, 80}}, 2.0, 0.5},
        {"data entry without RPN 0 selected", {{0xB3, 6, 12}, {0xB3, 38, 12}}, 2.0, 0.0},
        {"RPN 1 selected", {{0xB3, 101, 0}, {0xB3, 100, 1}, {0xB3, 6, 12}}, 2.0, 0.0},
        {"an NRPN deselects RPN 0",
         bendRange (3, 5, 0) + std::vector<Bytes>{{0xB3, 99, 0}, {0xB3, 98, 0}, {0xB3, 6, 12}}, 5.0, 0.0},
        {"reset all controllers centres the bend and keeps the range",
         bendRange (3, 7, 0) + std::vector<Bytes>{{0xE3, 0, 80}, {0xB3, 121, 0}, {0xB3, 6, 1}}, 7.0, 0.0},
        {"running status of bends (a storm)", {{0xE3, 0, 0}, {0, 10}, {0, 80}}, 2.0, 0.5},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        MidiChannels midi;
        takeAll (midi, c.messages);
        // Only channel 3 is read, so the row that sets channel 4's range must leave channel 3 at
        // the default of 2 semitones.
        EXPECT_DOUBLE_EQ (midi.bendRangeSemitones (3), c.rangeSemitones);
        EXPECT_DOUBLE_EQ (midi.bendSemitones (3), c.bendSemitones);
        // The expected frequency is equal-tempered from A4, with the bend added in semitones to
        // note 62.
        EXPECT_DOUBLE_EQ (midi.noteHz (3, 62, 440.0), 440.0 * std::exp2 ((62 - 69 + c.bendSemitones) / 12.0));
    }
}
