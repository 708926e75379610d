#include "MessageLoop.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// The plug-in wrappers (LV2 always, VST3 until a host's run loop is attached) keep a message thread of
// their own, while the host creates, runs, saves, restores and destroys instances from its thread. Here
// the test's main thread is that message thread, running its loop (the parameter tree's timer, the
// processor's own, change messages), and a host thread does everything else to up to 8 instances.
// Under ThreadSanitizer every callback that outlives its object, or races a restore, is reported.

namespace
{
/** How long the host thread works: long enough under ThreadSanitizer (which reports the first race it
    sees, long before it would crash) to go through thousands of instances; MIRVANE_HOST_TORTURE_SECONDS
    overrides it for a soak. */
double tortureSeconds()
{
    if (const char* text = std::getenv ("MIRVANE_HOST_TORTURE_SECONDS"))
        return std::atof (text);
#if defined(__SANITIZE_THREAD__)
    return 30.0;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return 30.0;
#else
    return 3.0;
#endif
#else
    return 3.0;
#endif
}

struct HostThreadCounts
{
    int created = 0, destroyed = 0, restored = 0, blocks = 0;
};

/** The host's side: a random walk over create, run (with a stream of parameter changes), save,
    restore and destroy, until the time is up and at least a few lifetimes and restores have been
    walked (a loaded machine, or a sanitizer, can make the time short for them); then everything left
    is destroyed too. */
HostThreadCounts runHost (double seconds, std::uint32_t seed)
{
    constexpr int maxInstances = 8, blockSize = 128;
    std::vector<std::unique_ptr<TuneProcessor>> instances;
    std::vector<juce::MemoryBlock> saved;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    HostThreadCounts counts;

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    constexpr int fewestLifetimes = 12;
    while (std::chrono::steady_clock::now() < end || counts.created < fewestLifetimes || counts.restored == 0)
    {
        const auto action = rng() % 6;
        if (instances.empty() || (action == 0 && (int) instances.size() < maxInstances))
        {
            instances.push_back (std::make_unique<TuneProcessor>());
            instances.back()->prepareToPlay (44100.0, blockSize);
            ++counts.created;
            continue;
        }
        const auto which = rng() % instances.size();
        auto& p = *instances[which];
        auto destroy = [&]
        {
            std::swap (instances[which], instances.back());
            instances.pop_back();
            ++counts.destroyed;
        };
        switch (action)
        {
            case 1:
                destroy();
                break;
            case 2:
            {
                juce::MemoryBlock state;
                p.getStateInformation (state);
                saved.push_back (std::move (state));
                if (saved.size() > 16)
                    saved.erase (saved.begin());
                break;
            }
            case 3:
                if (!saved.empty())
                {
                    const auto& state = saved[rng() % saved.size()];
                    p.setStateInformation (state.getData(), (int) state.getSize());
                    ++counts.restored;
                }
                break;
            default:
            {
                auto& params = p.getParameters();
                for (int block = 0; block < 8; ++block)
                {
                    for (int change = 0; change < 6; ++change)
                        params[(int) (rng() % (unsigned) params.size())]->setValueNotifyingHost (unit (rng));
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < blockSize; ++i)
                            buffer.setSample (ch, i,
                                              0.3f * std::sin (0.05f * (float) (i + block * blockSize)));
                    p.processBlock (buffer, midi);
                    ++counts.blocks;
                }
                // Often closed right after a stream of changes, while the tree's timer flushes them.
                if (rng() % 2 == 0)
                    destroy();
                break;
            }
        }
    }
    counts.destroyed += (int) instances.size();
    instances.clear();
    return counts;
}
} // namespace

TEST (HostTorture, InstancesComeAndGoOnTheHostThreadWhileTheMessageThreadRuns)
{
    const double seconds = tortureSeconds();
    std::atomic<bool> done{false};
    HostThreadCounts counts;
    std::thread host (
        [&]
        {
            counts = runHost (seconds, 2026);
            done = true;
        });

    while (!done.load())
        MessageLoop::runFor (5);
    host.join();

    std::printf ("[          ] %.0f s: %d instances created and destroyed, %d restores, %d blocks\n", seconds,
                 counts.created, counts.restored, counts.blocks);
    EXPECT_EQ (counts.created, counts.destroyed);
    EXPECT_GT (counts.created, 8);
    EXPECT_GT (counts.restored, 0);
}
