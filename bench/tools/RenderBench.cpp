// Cost of rendering one minute of voice at 44.1 kHz: the processor alone (processBlock, as a host
// calls it) and the whole renderer (decode, process, encode, files). The counter rt_fraction is
// CPU seconds per second of audio, a fraction of real time.

#include "ProcessorSetup.h"
#include "RenderCommand.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <sstream>

namespace
{
constexpr double fs = 44100.0;
constexpr double seconds = 60.0;

const std::vector<float>& voice()
{
    static const auto v = TestSignals::sungVoice (fs, seconds);
    return v;
}

void reportPerAudioSecond (benchmark::State& state)
{
    state.counters["rt_fraction"] = benchmark::Counter (
        seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ProcessBlock (benchmark::State& state)
{
    const int block = (int) state.range (0);
    const auto& input = voice();

    TuneProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (fs, block);
    processor.prepareToPlay (fs, block);

    juce::AudioBuffer<float> buffer (1, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (size_t pos = 0; pos + (size_t) block <= input.size(); pos += (size_t) block)
        {
            buffer.copyFrom (0, 0, input.data() + pos, block);
            processor.processBlock (buffer, midi);
        }
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportPerAudioSecond (state);
}

/** A one-minute 16-bit mono WAV of the voice, written once. */
const juce::File& voiceFile()
{
    static const juce::File file = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("mirvane-render-bench-voice.wav");
        f.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (f.createOutputStream().release(), fs, 1, 16, {}, 0));
        const float* channels[1] = {voice().data()};
        writer->writeFromFloatArrays (channels, 1, (int) voice().size());
        return f;
    }();
    return file;
}

/** The renderer on the voice file; with analysis, also the pitch CSV and the plot. */
void BM_Render (benchmark::State& state)
{
    const auto& input = voiceFile();
    const auto output = input.getSiblingFile ("mirvane-render-bench-out.wav");
    const auto csv = input.getSiblingFile ("mirvane-render-bench.csv"),
               png = input.getSiblingFile ("mirvane-render-bench.png");
    juce::StringArray args{"-q", "--block", juce::String (state.range (0))};
    if (state.range (1) != 0)
        args.addArray ({"--pitch-csv", csv.getFullPathName(), "--plot", png.getFullPathName()});
    args.addArray ({input.getFullPathName(), output.getFullPathName()});
    for (auto _ : state)
    {
        std::ostringstream out, err;
        if (RenderCommand::run (args, {out, err}) != 0)
            state.SkipWithError (err.str().c_str());
    }
    output.deleteFile();
    csv.deleteFile();
    png.deleteFile();
    reportPerAudioSecond (state);
}
} // namespace

BENCHMARK (BM_ProcessBlock)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Render)
    ->ArgNames ({"block", "analysis"})
    ->Args ({64, 0})
    ->Args ({512, 0})
    ->Args ({512, 1})
    ->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit; // the processor's parameter tree needs the message manager
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    voiceFile().deleteFile();
    return 0;
}
