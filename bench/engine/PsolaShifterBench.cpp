#include "TestSignals.h"
#include "engine/PsolaShifter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <vector>

namespace
{
// One minute of synthetic singing per rate, made once.
const std::vector<float>& voiceMinute (double rate)
{
    static std::map<double, std::vector<float>> cache;
    auto& v = cache[rate];
    if (v.empty())
        v = TestSignals::sungVoice (rate, 60.0, 7);
    return v;
}

// The whole engine (tracker, target selection, shifter, splices) correcting a sung voice to the
// default scale at full amount, as the processor runs it. Reports CPU seconds per second of audio.
void engineOnSungVoice (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const bool low = state.range (1) != 0;
    const int block = (int) state.range (2);
    const auto& voice = voiceMinute (rate);
    std::vector<float> buffer (voice.size());

    bool degrees[24] = {}, bypass[24] = {};
    for (const int d : {2, 6, 10, 13, 16, 20, 23})
        degrees[d] = true;

    for (auto _ : state)
    {
        state.PauseTiming();
        PsolaShifter shifter;
        shifter.setLowLatency (low);
        shifter.prepare (rate, block);
        PsolaShifter::Settings settings;
        settings.retuneMs = 5.0f;
        shifter.setSettings (settings);
        buffer = voice;
        state.ResumeTiming();

        for (size_t i = 0; i < buffer.size(); i += (size_t) block)
        {
            shifter.setScale (degrees, bypass, 261.6255653005986);
            shifter.process (buffer.data() + i, (int) std::min<size_t> ((size_t) block, buffer.size() - i));
        }
        benchmark::DoNotOptimize (buffer.data());
    }

    const double audioSeconds = (double) voice.size() / rate;
    state.counters["rt_fraction"] = benchmark::Counter (
        audioSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The hot path alone: one interpolated read at a pitch-shifted stride.
void readInterp (benchmark::State& state)
{
    PsolaShifter shifter;
    shifter.prepare (44100.0, 512);
    auto x = TestSignals::noise (65536, 0.5f);
    shifter.process (x.data(), (int) x.size()); // fills the history
    double pos = 100.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (shifter.readInterp (pos));
        pos += 1.0594630943592953;
        if (pos > 65000.0)
            pos -= 64000.0;
    }
}
} // namespace

BENCHMARK (engineOnSungVoice)
    ->ArgNames ({"rate", "low", "block"})
    ->ArgsProduct ({{44100, 48000, 96000}, {0, 1}, {64, 512}})
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    // On a busy machine the least disturbed of several repetitions is the fairest figure.
    ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                         { return *std::min_element (v.begin(), v.end()); });

BENCHMARK (readInterp);
