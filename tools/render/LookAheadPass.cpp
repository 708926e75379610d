/*
 * Reads a whole input file once ahead of the render, runs the tracker over a mono mix of it and
 * builds the take's centres from the pitch readings. Each analysis records whether a pitch was
 * heard and its cents from 440 Hz. Once the file is read, the readings go to centres.build with
 * the rate and hop. An interrupt or a read failure returns without building anything.
 */
#include "LookAheadPass.h"

#include "core/io/AudioInput.h"
#include "engine/TrackerRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <vector>

LookAheadPass::Outcome LookAheadPass::run (const juce::File& file, bool lowLatency,
                                           const std::atomic<bool>* interrupt)
{
    Outcome outcome;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto input = AudioInput::open (formats, file);
    if (input.reader == nullptr)
    {
        outcome.error = input.error;
        return outcome;
    }
    auto& reader = *input.reader;
    const double rate = reader.sampleRate;
    const int channels = (int) reader.numChannels;

    TrackerRun run;
    run.prepare (rate, lowLatency);
    std::vector<TakeNotes::Reading> readings;
    const auto onAnalysis = [&] (const PeriodTracker&, long long)
    {
        const double hz = run.pitchHz();
        // For example, 880 Hz gives 1200 cents and 220 Hz gives -1200; no pitch gives an unvoiced
        // reading at 0.
        readings.push_back ({hz > 0.0, hz > 0.0 ? (float) (1200.0 * std::log2 (hz / 440.0)) : 0.0f});
    };

    constexpr int chunk = 8192;
    juce::AudioBuffer<float> buffer (channels, chunk);
    std::vector<float> mono ((size_t) chunk);
    // A negative length counts as zero, so nothing is read and build gets no readings.
    const long long length = std::max<long long> (0, reader.lengthInSamples);
    for (long long done = 0; done < length; done += chunk)
    {
        if (interrupt != nullptr && interrupt->load())
        {
            outcome.interrupted = true;
            return outcome;
        }
        const int n = (int) std::min<long long> (chunk, length - done);
        if (!reader.read (buffer.getArrayOfWritePointers(), channels, done, n))
        {
            outcome.error = "reading INPUT failed at sample " + juce::String (done);
            return outcome;
        }
        // A header that claims far more than the file holds: the render refuses it; nothing to track.
        if (input.end != nullptr &&
            AudioInput::farShort (*input.end, done + n, length, rate, (long long) rate + chunk).isNotEmpty())
            break;
        // As the processor mixes a stereo input for its engine.
        const float* left = buffer.getReadPointer (0);
        // The last channel is the right one in stereo and the only one in mono; with more
        // channels, only the first and last are mixed.
        const float* right = buffer.getReadPointer (channels - 1);
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] = channels == 1 ? left[i] : 0.5f * (left[i] + right[i]);
        run.push (mono.data(), n, onAnalysis);
    }
    outcome.centres.build (readings, rate, run.hopSamples());
    return outcome;
}
