// Cost of live maqam detection on the audio thread: the whole engine on a minute of singing with no
// observer, with the processor's detection attached but switched off, and switched on. Each case
// reports rt_fraction (CPU seconds per second of audio); compare the three from the same run.

#include "MaqamTakes.h"
#include "core/detect/LiveDetection.h"
#include "engine/PsolaShifter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace
{
const std::vector<float>& takeMinute()
{
    static const auto take = []
    {
        MaqamTakes::Spec spec;
        spec.degreeCents = {0, 150, 300, 500, 700, 800, 1000};
        spec.tonicHz = 220.0;
        spec.seconds = 60.0;
        return MaqamTakes::render (spec);
    }();
    return take;
}

/** What TuneProcessor's analysis tap does for the detection. */
struct DetectionTap : PsolaShifter::AnalysisObserver
{
    LiveDetection detection;
    void analysed (const PsolaShifter& engine, std::int64_t) noexcept override
    {
        detection.analysed (engine.periodTracker());
    }
};

enum Mode
{
    noObserver,
    detectOff,
    detectOn
};

void engineWithDetection (benchmark::State& state)
{
    const auto mode = (Mode) state.range (0);
    const int block = 512;
    const double rate = 44100.0;
    const auto& take = takeMinute();
    std::vector<float> buffer (take.size());
    bool degrees[24] = {}, bypass[24] = {};
    for (const int d : {0, 3, 6, 10, 14, 16, 20})
        degrees[d] = true;

    for (auto _ : state)
    {
        state.PauseTiming();
        PsolaShifter shifter;
        shifter.prepare (rate, block);
        DetectionTap tap;
        tap.detection.prepare (rate / shifter.hopSamples());
        tap.detection.setEnabled (mode == detectOn);
        shifter.setObserver (mode == noObserver ? nullptr : &tap);
        buffer = take;
        state.ResumeTiming();

        for (size_t i = 0; i < buffer.size(); i += block)
        {
            shifter.setScale (degrees, bypass, 220.0);
            shifter.process (buffer.data() + i, (int) std::min<size_t> (block, buffer.size() - i));
        }
        benchmark::DoNotOptimize (buffer.data());
    }
    state.counters["rt_fraction"] =
        benchmark::Counter ((double) take.size() / rate,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (engineWithDetection)
    ->ArgName ("mode_none_off_on")
    ->DenseRange (0, 2)
    ->Unit (benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics ("min", [] (const std::vector<double>& v)
                         { return *std::min_element (v.begin(), v.end()); });

BENCHMARK_MAIN();
