#pragma once

#include "engine/detect/MaqamDetector.h"

#include <array>
#include <atomic>
#include <cstdint>

struct PeriodTracker;

/** The processor's live maqam detection: while it is enabled, every tracker analysis of the audio
    thread feeds a detector whose evaluation runs in bounded slices (see MaqamDetector); each finished
    round is published through a triple buffer, so the editor always reads a whole result, never a
    half-written one, and neither side waits for the other.

    Threads: prepare() on the thread that prepares the processor (it allocates); analysed() on the
    audio thread only (never allocates, locks or waits); setEnabled() from any thread; latest() from
    one reader thread (the message thread). Enabling again starts from nothing. */
class LiveDetection
{
public:
    void prepare (double analysesPerSecond);

    /** Audio thread: one tracker analysis. Costs one atomic load while disabled. */
    void analysed (const PeriodTracker& tracker) noexcept;

    void setEnabled (bool shouldDetect);
    bool isEnabled() const { return enabled.load (std::memory_order_relaxed); }

    /** The newest published result (a consistent copy owned by the reader). */
    const Detect::Result& latest();

private:
    MaqamDetector detector;
    bool prepared = false;
    std::atomic<bool> enabled{false};
    std::atomic<bool> restart{false};
    std::uint32_t publishedRound = 0;

    // Triple buffer: the writer fills slots[writeSlot], then swaps it with the middle one and marks it
    // fresh; the reader swaps its slot with the middle one when fresh. Indices live in the low bits.
    static constexpr int freshBit = 4;
    std::array<Detect::Result, 3> slots{};
    int writeSlot = 0;
    std::atomic<int> middleSlot{1};
    int readSlot = 2;

    void publish (const Detect::Result& result) noexcept;
};
