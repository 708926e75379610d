/*
 * Keeps the 24 step offsets behind a sequence lock. write() makes the counter odd, stores every
 * sanitised value, then makes it even again; tryLoad() accepts a copy only when it read the same
 * even counter before and after copying. store() and storeOne() serialise writers with the mutex,
 * and load() retries tryLoad() until it succeeds.
 */
#include "core/tuning/StepOffsets.h"

#include <cmath>

float StepOffsets::sanitise (double cents) noexcept
{
    if (!std::isfinite (cents))
        return std::isnan (cents) ? 0.0f : (cents > 0.0 ? maxCents : -maxCents);
    const double clamped = std::fmin (std::fmax (cents, -(double) maxCents), (double) maxCents);
    // Example: 12.34 becomes 123.4, rounds to 123 and gives 12.3, while -0.04 rounds to -0, which
    // the + 0.0f below turns into 0.
    const double tenths = std::round (clamped * 10.0);
    return (float) (tenths / 10.0) + 0.0f; // + 0.0f: never a negative zero
}

void StepOffsets::store (const Set& offsets)
{
    std::lock_guard<std::mutex> lock (writers);
    write (offsets);
}

void StepOffsets::write (const Set& offsets)
{
    const auto s = sequence.load (std::memory_order_relaxed);
    sequence.store (s + 1, std::memory_order_relaxed);
    // This fence orders the odd counter before the value stores, so a reader that copies new
    // values also sees the counter change and rejects its copy.
    std::atomic_thread_fence (std::memory_order_release);
    for (int k = 0; k < numSteps; ++k)
        values[(size_t) k].store (sanitise (offsets[(size_t) k]), std::memory_order_relaxed);
    sequence.store (s + 2, std::memory_order_release);
}

void StepOffsets::storeOne (int step, double cents)
{
    if (step < 0 || step >= numSteps)
        return;
    // Read and written under one lock: a whole set stored meanwhile by another writer is not undone.
    std::lock_guard<std::mutex> lock (writers);
    Set set{};
    for (int k = 0; k < numSteps; ++k)
        set[(size_t) k] = values[(size_t) k].load (std::memory_order_relaxed);
    set[(size_t) step] = sanitise (cents);
    write (set);
}

StepOffsets::Set StepOffsets::load() const
{
    Set out{};
    while (!tryLoad (out))
    {
    }
    return out;
}

bool StepOffsets::tryLoad (Set& out) const noexcept
{
    const auto before = sequence.load (std::memory_order_acquire);
    if (before % 2 != 0)
        return false;
    Set copy;
    for (int k = 0; k < numSteps; ++k)
        copy[(size_t) k] = values[(size_t) k].load (std::memory_order_relaxed);
    // This fence keeps the value loads ahead of the second counter read, so a write that began
    // during the copy is caught.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (sequence.load (std::memory_order_relaxed) != before)
        return false;
    out = copy;
    return true;
}

bool StepOffsets::allZero (const Set& offsets) noexcept
{
    for (const float v : offsets)
        if (v != 0.0f)
            return false;
    return true;
}
