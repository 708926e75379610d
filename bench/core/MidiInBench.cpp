#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// What MIDI in costs the audio thread: processBlock over ten seconds of a steady voice in blocks of 512,
// with no MIDI and MIDI Targets off (the peer), and with MIDI Targets on and 8 or 1250 events in every
// block (1250 per 512 samples is 10,000 per 4096): a held note, then bends, controllers and notes on
// other channels, each event splitting the block. "rt_fraction" is CPU seconds per second of audio.

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

void processWithMidi (benchmark::State& state)
{
    const int eventsPerBlock = (int) state.range (0);
    juce::ScopedJuceInitialiser_GUI juce;
    TuneProcessor processor;
    processor.apvts.getParameter (TuneParameters::midiTargets)
        ->setValueNotifyingHost (eventsPerBlock > 0 ? 1.0f : 0.0f);
    processor.prepareToPlay (kRate, kBlock);

    const int seconds = 10, blocks = (int) (seconds * kRate) / kBlock;
    std::vector<float> voice ((size_t) kBlock * (size_t) blocks);
    for (size_t i = 0; i < voice.size(); ++i)
        for (int h = 1; h <= 8; ++h)
            voice[i] += (float) (0.3 / h * std::sin (2.0 * M_PI * 205.0 * h * (double) i / kRate));

    juce::AudioBuffer<float> buffer (2, kBlock);
    // The same events in every block, made once: processBlock reads them and leaves them where they are.
    juce::MidiBuffer midi;
    if (eventsPerBlock > 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    for (int e = 1; e < eventsPerBlock; ++e)
        midi.addEvent (e % 3 == 0   ? juce::MidiMessage::pitchWheel (1, 8192 + (e * 37) % 2048)
                       : e % 3 == 1 ? juce::MidiMessage::controllerEvent (2, 7, e % 128)
                                    : juce::MidiMessage::noteOn (3, 40 + e % 40, (juce::uint8) (e % 2)),
                       e * kBlock / eventsPerBlock);
    for (auto _ : state)
        for (int b = 0; b < blocks; ++b)
        {
            buffer.copyFrom (0, 0, voice.data() + (size_t) b * kBlock, kBlock);
            buffer.copyFrom (1, 0, voice.data() + (size_t) b * kBlock, kBlock);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    processor.releaseResources();
    state.counters["rt_fraction"] = benchmark::Counter (
        (double) seconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (processWithMidi)->Arg (0)->Arg (8)->Arg (1250)->Unit (benchmark::kMillisecond);
