#include "TestSignals.h"
#include "engine/PeriodTracker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

// Cost of the period tracker alone, fed the way the shifter feeds it, over one minute of a synthetic sung
// voice. The counter "rt_fraction" is CPU seconds per second of audio: the fraction of real time.
//
//     mirvane_engine_bench --benchmark_filter=periodTracker --benchmark_repetitions=5
namespace
{
constexpr double minuteSeconds = 60.0;

const std::vector<float>& minuteOfVoice (double sampleRate)
{
    static std::map<double, std::vector<float>> cache;
    auto& voice = cache[sampleRate];
    if (voice.empty())
        voice = TestSignals::sungVoice (sampleRate, minuteSeconds, 7);
    return voice;
}

void periodTracker (benchmark::State& state)
{
    const double sampleRate = (double) state.range (0);
    const bool lowLatency = state.range (1) != 0;
    const auto& voice = minuteOfVoice (sampleRate);

    PeriodTracker tracker;
    tracker.prepare (sampleRate, 70.0, 1000.0);
    const int hop = std::max (16, (int) std::lround (0.003 * sampleRate));
    tracker.refHoldLimit = std::max (1, (int) (2.0 * sampleRate / hop));
    tracker.lowLatency = lowLatency;
    std::vector<float> history (65536, 0.0f);
    long long written = 0;
    int countdown = hop;

    for (auto _ : state)
    {
        for (float x : voice)
        {
            history[(size_t) (written & 0xffff)] = x;
            ++written;
            tracker.pushSample (x);
            if (countdown-- <= 1)
            {
                countdown = hop;
                tracker.analyse (history.data(), 0xffff, written);
            }
        }
        benchmark::DoNotOptimize (tracker.outputPeriod);
    }

    state.counters["rt_fraction"] = benchmark::Counter (
        minuteSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

// Arguments: sample rate, low latency.
BENCHMARK (periodTracker)
    ->ArgNames ({"rate", "lowlat"})
    ->Args ({44100, 0})
    ->Args ({44100, 1})
    ->Args ({48000, 0})
    ->Args ({48000, 1})
    ->Unit (benchmark::kMillisecond)
    // On a busy machine the least disturbed of several repetitions is the fairest figure.
    ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                         { return *std::min_element (v.begin(), v.end()); });
