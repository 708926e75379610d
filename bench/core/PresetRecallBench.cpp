#include "core/TuneProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"

#include <benchmark/benchmark.h>

// What recalling a preset costs the message thread (a program change is heard after the next tick of
// the 25 Hz timer plus this), with a host's restore of the same state as the peer. Two presets
// alternate, so every recall changes the maqam, the steps, the root and the offsets.

namespace
{
struct Instance
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::TemporaryFile folder;
    TuneProcessor processor;

    Instance()
    {
        folder.getFile().createDirectory();
        processor.presets.library.setFolder (folder.getFile());
        processor.presets.recall (1);
        StepOffsets::Set offsets{};
        offsets[3] = -14.0f;
        offsets[14] = 9.5f;
        processor.stepOffsets.store (offsets);
        processor.presets.library.save ("user", PresetFile::text (processor), true);
    }
    ~Instance() { folder.getFile().deleteRecursively(); }
};

void recall (benchmark::State& state, int first, int second)
{
    Instance instance;
    const int user =
        instance.processor.presets.library.indexOf (instance.processor.presets.library.fileFor ("user"));
    auto index = [&] (int i) { return i < 0 ? user : i; };
    bool flip = false;
    for (auto _ : state)
    {
        instance.processor.presets.recall (index (flip ? first : second));
        flip = !flip;
    }
    instance.processor.undoManager.clearUndoHistory();
}

void hostRestore (benchmark::State& state)
{
    Instance instance;
    juce::MemoryBlock a, b;
    instance.processor.presets.recall (3);
    instance.processor.getStateInformation (a);
    instance.processor.presets.recall (-1 + instance.processor.getNumPrograms());
    instance.processor.getStateInformation (b);
    bool flip = false;
    for (auto _ : state)
    {
        const auto& blob = flip ? a : b;
        instance.processor.setStateInformation (blob.getData(), (int) blob.getSize());
        flip = !flip;
    }
}
} // namespace

BENCHMARK_CAPTURE (recall, factory_presets, 0, 3)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (recall, factory_and_user_file, 3, -1)->Unit (benchmark::kMillisecond);
BENCHMARK (hostRestore)->Unit (benchmark::kMillisecond);
