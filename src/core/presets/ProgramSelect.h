#pragma once

#include <atomic>
#include <cstdint>

/** MIDI program changes, handed from the audio thread to the message thread.

    A program change selects preset 128 x bank + program. The bank is the channel's last bank select:
    controller 0 (MSB), or controller 32 (LSB) while the MSB is 0, since a controller that sends only
    one of them sends either; so 128 banks of 128 presets. A later request replaces one not yet taken:
    only the last preset asked for matters. Posting and taking are single atomic operations: the audio
    thread never allocates, locks or waits here. */
class ProgramSelect
{
public:
    static constexpr int programsPerBank = 128;
    static constexpr int maxPresets = programsPerBank * programsPerBank;

    /** Audio thread: reads one MIDI message (running status is resolved by the framework); bank
        selects and program changes on any channel, everything else ignored. */
    void handleMidi (const std::uint8_t* data, int size) noexcept;

    /** Any thread: asks for preset `index` (0 .. maxPresets - 1; others are ignored). */
    void post (int index) noexcept;

    /** The preset asked for last and not taken yet, or -1; taking it clears it. */
    int take() noexcept;

private:
    std::atomic<int> pending{-1};
    // The audio thread's own: the last bank select of each channel.
    std::uint8_t bankMsb[16]{};
    std::uint8_t bankLsb[16]{};
};
