#include "engine/midi/HeldNoteTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace
{
double noteHz (double note, double a4 = 440.0)
{
    return a4 * std::exp2 ((note - 69.0) / 12.0);
}

MidiChannels holding (std::initializer_list<int> notes)
{
    MidiChannels midi;
    for (const int n : notes)
    {
        const std::uint8_t on[] = {0x90, (std::uint8_t) n, 100};
        midi.take (on, 3);
    }
    return midi;
}
} // namespace

// The nearest held note, in the voice's octave, from a fresh choice (nothing followed before).
TEST (HeldNoteTarget, NearestHeldNoteInTheVoicesOctave)
{
    struct Case
    {
        std::string name;
        std::initializer_list<int> held;
        double sungNote;   ///< fractional MIDI note of the voice
        double targetNote; ///< where it must go
        double a4 = 440.0;
    };
    const Case table[] = {
        {"one note", {60}, 60.4, 60.0},
        {"the nearer of two", {60, 64}, 62.2, 64.0},
        {"the nearer of two, below", {60, 64}, 61.8, 60.0},
        {"played an octave above the voice", {72}, 59.6, 60.0},
        {"played two octaves below", {36}, 60.3, 60.0},
        {"a chord across octaves", {48, 64, 79}, 66.0, 67.0},
        {"another tuning", {69}, 69.2, 69.0, 432.0},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        const auto midi = holding (c.held);
        HeldNoteTarget choice;
        EXPECT_NEAR (choice.choose (midi, noteHz (c.sungNote, c.a4), c.a4), noteHz (c.targetNote, c.a4),
                     1e-9);
    }
}

TEST (HeldNoteTarget, NothingHeldOrNoPitchLeavesThePitch)
{
    HeldNoteTarget choice;
    EXPECT_EQ (choice.choose (holding ({}), 300.0, 440.0), 300.0);
    EXPECT_EQ (choice.choose (holding ({60}), 0.0, 440.0), 0.0);
    EXPECT_EQ (choice.followedNote(), -1);
}

// Between two held notes the followed one stays unless another is more than 10 cents closer; a
// released note is dropped at once.
TEST (HeldNoteTarget, HoldsTheFollowedNote)
{
    auto midi = holding ({60, 62});
    HeldNoteTarget choice;
    EXPECT_NEAR (choice.choose (midi, noteHz (60.9), 440.0), noteHz (60.0), 1e-9);
    EXPECT_NEAR (choice.choose (midi, noteHz (61.04), 440.0), noteHz (60.0), 1e-9); // 8 cents closer to 62
    EXPECT_NEAR (choice.choose (midi, noteHz (61.06), 440.0), noteHz (62.0), 1e-9); // 12 cents closer
    EXPECT_EQ (choice.followedNote(), 62);

    const std::uint8_t off[] = {0x80, 62, 0};
    midi.take (off, 3);
    EXPECT_NEAR (choice.choose (midi, noteHz (61.9), 440.0), noteHz (60.0), 1e-9);
    EXPECT_EQ (choice.followedNote(), 60);
}
