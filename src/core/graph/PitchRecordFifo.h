#pragma once

#include "core/graph/PitchRecord.h"

#include <array>
#include <atomic>
#include <cstdint>

/** A fixed-size single-producer / single-consumer queue of pitch records: the audio thread pushes,
    the message thread pops. Neither side allocates, locks or waits; a push into a full queue drops
    the record. At one record every 3 ms, the capacity holds about three seconds. */
class PitchRecordFifo
{
public:
    static constexpr std::uint32_t capacity = 1024; ///< a power of two

    /** Producer side. False (and nothing stored) when the queue is full. */
    bool push (const PitchRecord& record) noexcept
    {
        const auto write = writeCount.load (std::memory_order_relaxed);
        if (write - readCount.load (std::memory_order_acquire) >= capacity)
            return false;
        slots[write & (capacity - 1)] = record;
        writeCount.store (write + 1, std::memory_order_release);
        return true;
    }

    /** Consumer side. False when the queue is empty. */
    bool pop (PitchRecord& record) noexcept
    {
        const auto read = readCount.load (std::memory_order_relaxed);
        if (read == writeCount.load (std::memory_order_acquire))
            return false;
        record = slots[read & (capacity - 1)];
        readCount.store (read + 1, std::memory_order_release);
        return true;
    }

    /** Records waiting; exact only on either side's own thread while the other is idle. */
    std::uint32_t size() const noexcept
    {
        return writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_acquire);
    }

private:
    static_assert ((capacity & (capacity - 1)) == 0, "capacity must be a power of two");

    std::array<PitchRecord, capacity> slots{};
    // Free-running counts; unsigned wrap-around keeps their difference right.
    alignas (64) std::atomic<std::uint32_t> writeCount{0};
    alignas (64) std::atomic<std::uint32_t> readCount{0};
};
