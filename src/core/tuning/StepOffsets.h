#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

/** The 24 per-step offsets in cents (step k sounds 50 k + offset_k cents above the root), shared between
    the thread that edits them and the audio thread.

    Writers store whole sets under a sequence counter (odd while a write is in progress); the audio thread
    takes one lock-free attempt per block and keeps its last set when the attempt overlaps a write, so a
    half-written set never reaches it. Writers are serialised by a mutex the audio thread never touches. */
class StepOffsets
{
public:
    static constexpr int numSteps = 24;
    static constexpr float maxCents = 50.0f;
    using Set = std::array<float, numSteps>;

    /** A value as the model keeps it: NaN becomes 0, then clamped to -50..+50 and rounded to 0.1 cent. */
    static float sanitise (double cents) noexcept;

    /** Replaces every offset (each sanitised) and bumps the generation. */
    void store (const Set& offsets);

    /** Sets one offset, keeping the others. */
    void storeOne (int step, double cents);

    /** A consistent copy, for any thread but the audio thread (waits out a concurrent write). */
    Set load() const;

    /** One attempt at a consistent copy, for the audio thread: never waits, never allocates. Returns false
        (leaving out unchanged) when a write overlapped it. */
    bool tryLoad (Set& out) const noexcept;

    /** Counts stores; lets editors see that something changed. */
    std::uint32_t generation() const noexcept { return sequence.load (std::memory_order_acquire) / 2; }

    static bool allZero (const Set& offsets) noexcept;

private:
    /** Stores a whole set; the caller holds `writers`. */
    void write (const Set& offsets);

    std::array<std::atomic<float>, numSteps> values{};
    std::atomic<std::uint32_t> sequence{0};
    std::mutex writers;
};
