#include "AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

// The guard must see what a real-time fault looks like, or its silence proves nothing.
TEST (AllocationGuard, CatchesAGrowingVector)
{
    std::vector<int> v;
    AllocationGuard guard;
    for (int i = 0; i < 100; ++i)
        v.push_back (i);
    EXPECT_GT (guard.count(), 0u);
}

TEST (AllocationGuard, CatchesMalloc)
{
    AllocationGuard guard;
    void* p = std::malloc (64);
    asm volatile("" : : "r"(p) : "memory"); // keep the compiler from eliding the pair
    EXPECT_EQ (guard.count(), 1u);
    std::free (p);
}

TEST (AllocationGuard, QuietWhenNothingAllocates)
{
    std::vector<int> v (100);
    AllocationGuard guard;
    for (int i = 0; i < 100; ++i)
        v[(size_t) i] = i;
    EXPECT_EQ (guard.count(), 0u);
}

TEST (AllocationGuard, IgnoresOtherThreads)
{
    AllocationGuard guard;
    const auto before = guard.count();
    std::thread ([] { std::vector<int> v (1000); }).join();
    // Starting the thread itself may allocate on this thread; the worker's vector must not count.
    EXPECT_LE (guard.count() - before, 2u);
}
