#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

/** Runs work (i) for every i below count on `threads` threads, each taking the next index as it
    finishes one; returns when all are done. The reports evaluate takes independently of each other. */
template <typename Work>
void parallelFor (std::size_t count, int threads, Work&& work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max (1, threads); ++t)
        workers.emplace_back (
            [&]
            {
                for (std::size_t i = next++; i < count; i = next++)
                    work (i);
            });
    for (auto& w : workers)
        w.join();
}
