// State restore plus one processBlock. Properties: restore returns (libFuzzer's -timeout catches a
// hang), the block's output is finite, and save -> restore -> save is the identity: for s1, the state
// saved after restoring the input, restoring s1 and saving again gives s1 byte for byte.
#include "core/TuneProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    TuneProcessor processor;
    juce::MemoryBlock defaults; // every input starts from the same state
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;

    Fixture()
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.getStateInformation (defaults);
    }
};

Fixture* fixture = nullptr;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "fuzz_state_restore: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture(); // lives until exit: JUCE's singletons must outlast every input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = *fixture;
    f.processor.setStateInformation (f.defaults.getData(), (int) f.defaults.getSize());

    f.processor.setStateInformation (data, (int) size);

    juce::Random noise (1234);
    for (int ch = 0; ch < f.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            f.buffer.setSample (ch, i, 0.5f * (noise.nextFloat() * 2.0f - 1.0f));
    f.processor.processBlock (f.buffer, f.midi);
    for (int ch = 0; ch < f.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            if (!std::isfinite (f.buffer.getSample (ch, i)))
                fail ("processBlock wrote a non-finite sample after the restore");

    juce::MemoryBlock first, second;
    f.processor.getStateInformation (first);
    f.processor.setStateInformation (first.getData(), (int) first.getSize());
    f.processor.getStateInformation (second);
    if (first != second)
        fail ("save -> restore -> save changed the state");
    return 0;
}
