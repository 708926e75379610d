#pragma once

#include "core/io/InputEndSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

class TuneProcessor;

/** Watches a render as it goes. Every call comes from the rendering thread, in stream order. */
struct RenderObserver
{
    virtual ~RenderObserver() = default;

    /** A block about to be processed; only its first numInputSamples come from the file (the rest,
        and every block after the end of the file, is the zero padding that flushes the delay). */
    virtual void inputBlock (const juce::AudioBuffer<float>& block, int numInputSamples)
    {
        juce::ignoreUnused (block, numInputSamples);
    }

    /** The processor has just processed a block holding input; inputSamplesSoFar counts the file's
        samples fed so far, so its readouts describe the input up to that point. */
    virtual void blockProcessed (const TuneProcessor& processor, long long inputSamplesSoFar)
    {
        juce::ignoreUnused (processor, inputSamplesSoFar);
    }

    /** Output samples as they are written, in order from the first. */
    virtual void outputWritten (const float* const* channels, int numChannels, int numSamples)
    {
        juce::ignoreUnused (channels, numChannels, numSamples);
    }

    /** Asked after every chunk with the share of the output written so far; false stops the render. */
    virtual bool keepGoing (double fractionDone)
    {
        juce::ignoreUnused (fractionDone);
        return true;
    }
};

/** A MIDI message for the processor at an input sample. */
struct TimedMidi
{
    long long sample = 0;
    juce::MidiMessage message;
};

struct RenderSettings
{
    int blockSize = 512;
    bool keepLatency =
        false; ///< false: drop the reported delay and flush it, so output length = input length

    /** Watches the reader's stream (see WatchedInput); nullptr trusts the header's length. With it, an
        input that runs dry (or outruns the bytes read, see maxFramesPerByte) more than a second
        before the length its header claims fails the render as bad input; one that runs dry within
        that second is rendered to the claimed length, the missing end as silence. */
    const InputEndSignal* inputEnd = nullptr;

    /** MIDI in, in time order: each message reaches the processor in the block that holds its sample,
        at its offset there, as a host delivers it live. nullptr: none. */
    const std::vector<TimedMidi>* midiIn = nullptr;
};

struct RenderOutcome
{
    enum class Status
    {
        done,
        failed,   ///< reading, processing or writing failed
        badInput, ///< the input holds far less than its header claims
        cancelled
    };
    Status status = Status::done;
    juce::String error;
    int latencySamples = 0;       ///< the delay the processor reported after its first block
    long long samplesWritten = 0; ///< per channel
};

/** Runs the processor over everything the reader holds, as a host would: a bus layout for the
    file's channel count, prepareToPlay, then processBlock on consecutive blocks of exactly
    blockSize samples (the last input block and the flush are padded with zeros). The processor's
    parameters are whatever the caller set. Streams: memory does not grow with the file's length.
    writer may be null (the output is then only shown to the observer). */
RenderOutcome renderStream (TuneProcessor& processor, juce::AudioFormatReader& reader,
                            juce::AudioFormatWriter* writer, const RenderSettings& settings,
                            RenderObserver* observer = nullptr);
