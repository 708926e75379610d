#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a guard is alive.

    The test executables replace the global operator new family and malloc/calloc/realloc with
    counting versions; a sanitizer build (ASan, TSan) counts through the sanitizer's allocation hooks
    instead, so that its allocator stays in charge. A guard arms counting for its own thread only, so
    allocations by other threads (a message thread, a test runner) never show up in its count.

        AllocationGuard guard;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (guard.count(), 0u);
*/
class AllocationGuard
{
public:
    AllocationGuard();
    ~AllocationGuard();

    AllocationGuard (const AllocationGuard&) = delete;
    AllocationGuard& operator= (const AllocationGuard&) = delete;

    /** Allocations seen on this thread since the guard was created. */
    std::size_t count() const;

private:
    std::size_t startCount;
    bool wasArmed;
};
