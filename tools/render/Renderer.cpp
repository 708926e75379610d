#include "Renderer.h"

#include "core/TuneProcessor.h"
#include "core/io/AudioInput.h"

#include <algorithm>

RenderOutcome renderStream (TuneProcessor& processor, juce::AudioFormatReader& reader,
                            juce::AudioFormatWriter* writer, const RenderSettings& settings,
                            RenderObserver* observer)
{
    RenderOutcome outcome;
    auto fail = [&outcome] (const juce::String& message)
    {
        outcome.status = RenderOutcome::Status::failed;
        outcome.error = message;
        return outcome;
    };

    const int numChannels = (int) reader.numChannels;
    const double sampleRate = reader.sampleRate;
    const int blockSize = settings.blockSize;
    if (numChannels < 1 || numChannels > 2)
        return fail ("only mono and stereo files can be rendered");
    if (blockSize < 1)
        return fail ("the block size must be at least 1");

    juce::AudioProcessor::BusesLayout layout;
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    if (!processor.setBusesLayout (layout))
        return fail ("the processor does not accept " + set.getDescription());

    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // Files are read and written a chunk of whole blocks at a time; the processor sees the blocks.
    const int blocksPerChunk = std::max (1, 8192 / blockSize);
    const int chunkSize = blocksPerChunk * blockSize;
    juce::AudioBuffer<float> chunk (numChannels, chunkSize);
    juce::MidiBuffer midi;
    size_t nextMidi = 0;

    const long long inputLength = std::max<long long> (0, reader.lengthInSamples);
    // A reader asks a little beyond what it hands out (a decoder's look-ahead): running dry within
    // this much of the claimed end is not a damaged file.
    const long long dryTolerance = (long long) sampleRate + chunkSize;
    long long fed = 0;     // samples given to the processor, padding included
    long long written = 0; // output samples written
    long long outputLength = -1;
    int skip = 0; // processor output samples dropped before the first written one

    while (outputLength < 0 || written < outputLength)
    {
        const int inChunk = (int) std::clamp<long long> (inputLength - fed, 0, chunkSize);
        if (inChunk > 0 && !reader.read (chunk.getArrayOfWritePointers(), numChannels, fed, inChunk))
            return fail ("reading the input failed at sample " + juce::String (fed));
        if (settings.inputEnd != nullptr)
            if (const auto why = AudioInput::farShort (*settings.inputEnd, fed + inChunk, inputLength,
                                                       sampleRate, dryTolerance);
                why.isNotEmpty())
            {
                // The header claims far more than the file holds: stop now rather than write silence to its
                // end.
                fail (why);
                outcome.status = RenderOutcome::Status::badInput;
                break;
            }
        for (int ch = 0; ch < numChannels; ++ch)
            chunk.clear (ch, inChunk, chunkSize - inChunk);

        for (int b = 0; b < blocksPerChunk; ++b)
        {
            juce::AudioBuffer<float> block (chunk.getArrayOfWritePointers(), numChannels, b * blockSize,
                                            blockSize);
            const int inBlock = std::clamp (inChunk - b * blockSize, 0, blockSize);
            if (observer != nullptr && inBlock > 0)
                observer->inputBlock (block, inBlock);

            midi.clear();
            const long long blockStart = fed + b * blockSize;
            if (settings.midiIn != nullptr)
                for (const auto& events = *settings.midiIn;
                     nextMidi < events.size() && events[nextMidi].sample < blockStart + blockSize; ++nextMidi)
                    midi.addEvent (events[nextMidi].message,
                                   (int) std::max (0LL, events[nextMidi].sample - blockStart));
            processor.processBlock (block, midi);

            if (outputLength < 0)
            {
                // Low-latency mode is switched in the first block, so only now is the delay final.
                outcome.latencySamples = processor.getLatencySamples();
                skip = settings.keepLatency ? 0 : outcome.latencySamples;
                outputLength = inputLength + (settings.keepLatency ? outcome.latencySamples : 0);
            }
            if (observer != nullptr && inBlock > 0)
                observer->blockProcessed (processor, fed + b * blockSize + inBlock);
        }

        // This chunk holds processor output [fed, fed + chunkSize); output sample i is processor sample i +
        // skip.
        const long long from = std::max (fed, (long long) skip + written);
        const long long to = std::min (fed + chunkSize, (long long) skip + outputLength);
        if (to > from)
        {
            const float* channels[2] = {chunk.getReadPointer (0, (int) (from - fed)),
                                        chunk.getReadPointer (numChannels - 1, (int) (from - fed))};
            const int count = (int) (to - from);
            if (writer != nullptr && !writer->writeFromFloatArrays (channels, numChannels, count))
                return fail ("writing the output failed (is the disk full?)");
            if (observer != nullptr)
                observer->outputWritten (channels, numChannels, count);
            written += count;
        }
        fed += chunkSize;

        if (observer != nullptr &&
            !observer->keepGoing (outputLength > 0 ? (double) written / (double) outputLength : 1.0))
        {
            outcome.status = RenderOutcome::Status::cancelled;
            break;
        }
    }

    processor.releaseResources();
    outcome.samplesWritten = written;
    return outcome;
}
