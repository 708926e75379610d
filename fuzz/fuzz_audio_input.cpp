// Audio file input through the renderer's read path: the input is a whole file (WAV, AIFF, FLAC or
// Ogg Vorbis), read from memory and rendered as mirvane-render renders it, without writing.
// Property: a render never outruns what the bytes can encode (a header that claims more than the
// stream holds, or a decoder that gave up and hands out silence, must not make the renderer run on).
// Unlike the tool, every format is tried whatever the name: there is no file name here.
#include "Renderer.h"
#include "core/TuneProcessor.h"
#include "core/io/ReadableAudio.h"
#include "core/io/WatchedInput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// A dense FLAC (65536 samples in 12 bytes) legitimately renders for minutes: past this many samples
// (about 24 s at 44.1 kHz) a render within the bound is stopped, to keep each input quick.
constexpr long long enoughSamples = 1 << 20;

struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    juce::AudioFormatManager formats;
    TuneProcessor processor;

    Fixture() { formats.registerBasicFormats(); }
};

Fixture* fixture = nullptr;

/** Stops the render once it is past what the input's bytes can hold, or long enough. */
struct Bound : RenderObserver
{
    long long canHold = 0;
    long long written = 0;
    bool exceeded = false;

    void outputWritten (const float* const*, int, int numSamples) override { written += numSamples; }
    bool keepGoing (double) override
    {
        exceeded = written > canHold;
        return !exceeded && written < enoughSamples;
    }
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture(); // lives until exit: JUCE's singletons must outlast every input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = *fixture;
    // As WatchedInput::open does for a file: every format in turn, through a watched stream.
    std::unique_ptr<juce::AudioFormatReader> reader;
    WatchedInputStream* watch = nullptr;
    for (int i = 0; i < f.formats.getNumKnownFormats() && reader == nullptr; ++i)
    {
        auto stream = std::make_unique<WatchedInputStream> (
            std::make_unique<juce::MemoryInputStream> (data, size, false));
        reader.reset (f.formats.getKnownFormat (i)->createReaderFor (stream.get(), false));
        if (reader != nullptr)
        {
            stream->forgetRunningDry(); // opening reads headers, and may look at the end of the file
            watch = stream.release();   // owned by the reader from here on
        }
    }
    // The same checks as the renderer's before it renders.
    if (reader == nullptr || ReadableAudio::problem (*reader).isNotEmpty() || reader->numChannels > 2 ||
        reader->sampleRate < 8000.0 || reader->sampleRate > 192000.0)
        return 0;

    Bound bound;
    // What the renderer allows: every byte densely coded, plus its second of look-ahead and a chunk
    // (and the latency flush).
    bound.canHold =
        (long long) size * InputEndSignal::maxFramesPerByte + (long long) reader->sampleRate + 4 * 8192;
    RenderSettings settings;
    settings.blockSize = 512;
    settings.inputEnd = watch;
    const auto outcome = renderStream (f.processor, *reader, nullptr, settings, &bound);
    if (bound.exceeded)
    {
        std::fprintf (stderr, "fuzz_audio_input: %zu bytes rendered past %lld samples (header claims %lld)\n",
                      size, bound.canHold, (long long) reader->lengthInSamples);
        std::abort();
    }
    juce::ignoreUnused (outcome);
    return 0;
}
