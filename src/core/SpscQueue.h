#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** A fixed-size single-producer / single-consumer queue of plain values: one thread (the audio thread)
    pushes, one other (the message thread) pops. Neither side allocates, locks or waits; a push into a
    full queue drops the item. */
template <typename Item, std::uint32_t Capacity>
class SpscQueue
{
public:
    static constexpr std::uint32_t capacity = Capacity; ///< a power of two

    /** Producer side. False (and nothing stored) when the queue is full. */
    bool push (const Item& item) noexcept
    {
        const auto write = writeCount.load (std::memory_order_relaxed);
        if (write - readCount.load (std::memory_order_acquire) >= capacity)
            return false;
        slots[write & (capacity - 1)] = item;
        writeCount.store (write + 1, std::memory_order_release);
        return true;
    }

    /** Consumer side. False when the queue is empty. */
    bool pop (Item& item) noexcept
    {
        const auto read = readCount.load (std::memory_order_relaxed);
        if (read == writeCount.load (std::memory_order_acquire))
            return false;
        item = slots[read & (capacity - 1)];
        readCount.store (read + 1, std::memory_order_release);
        return true;
    }

    /** Items waiting; exact only on either side's own thread while the other is idle. */
    std::uint32_t size() const noexcept
    {
        return writeCount.load (std::memory_order_acquire) - readCount.load (std::memory_order_acquire);
    }

private:
    static_assert (Capacity > 0 && (Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

    std::array<Item, capacity> slots{};
    // Free-running counts; unsigned wrap-around keeps their difference right.
    alignas (64) std::atomic<std::uint32_t> writeCount{0};
    alignas (64) std::atomic<std::uint32_t> readCount{0};
};
