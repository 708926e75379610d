#include "core/tuning/StepOffsets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// An edit of one offset (a drag on the strip) while another thread stores a whole set (a state restore)
// must not put back what the whole set replaced.

TEST (StepOffsetsThreads, AnEditOfOneStepNeverUndoesAWholeSetStoredMeanwhile)
{
    StepOffsets offsets;
    std::atomic<bool> stop{false};
    std::thread editor (
        [&]
        {
            for (int i = 0; !stop.load(); ++i)
            {
                offsets.storeOne (0, (i % 100) * 0.1);
                for (volatile int pause = 0; pause < 100; ++pause) // lets the other thread's reads in
                {
                }
            }
        });

    // Steps 1..23 are written only here, each set with a new value: right after a store, and until the
    // next, they must read back as stored whatever the editor does to step 0.
    int undone = 0;
    // A second of it (about a hundred thousand rounds), or until the first set is undone.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (1);
    for (int round = 0; undone == 0 && std::chrono::steady_clock::now() < end; ++round)
    {
        const float value = (float) (round % 1000 - 500) / 10.0f;
        StepOffsets::Set set{};
        set.fill (value);
        offsets.store (set);
        const auto now = offsets.load();
        if (now[1] != value || now[23] != value)
            ++undone;
    }
    stop = true;
    editor.join();
    EXPECT_EQ (undone, 0) << "whole sets undone by a concurrent single-step edit";
}
