#include "DetectFile.h"
#include "core/io/AudioInput.h"

#include "core/detect/DetectCatalogue.h"
#include "core/text/NumberText.h"
#include "engine/detect/TrackedDetection.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** The frames the file can hold: a PCM header may claim more than was ever written (a recorder that
    crashed), and reading past the data would analyse silence. Compressed formats are taken at
    their word. */
juce::int64 samplesHeld (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();
    const bool pcm = format.containsIgnoreCase ("WAV") || format.containsIgnoreCase ("AIFF");
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
    if (!pcm || bytesPerFrame <= 0)
        return reader.lengthInSamples;
    return juce::jmin (reader.lengthInSamples, file.getSize() / bytesPerFrame);
}
} // namespace

DetectFile::Outcome DetectFile::run (const juce::File& file, double startSeconds, double lengthSeconds,
                                     MaqamTimeline* timeline)
{
    Outcome outcome;
    auto fail = [&outcome] (const juce::String& message)
    {
        outcome.error = message;
        outcome.result.numCandidates = 0;
        return outcome;
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto input = AudioInput::open (formats, file);
    if (input.reader == nullptr)
        return fail (input.error);
    auto& reader = input.reader;

    const double rate = reader->sampleRate;
    const auto length = samplesHeld (*reader, file);
    const double fileSeconds = (double) length / rate;
    if (length <= 0)
        return fail ("INPUT holds no audio");
    if (startSeconds >= fileSeconds)
        return fail ("--start " + juce::String (NumberText::shortest (startSeconds)) +
                     " s is not inside INPUT (" + juce::String (NumberText::fixed (fileSeconds, 2)) +
                     " s long)");
    const auto first = (juce::int64) std::llround (startSeconds * rate);
    juce::int64 count = length - first;
    if (lengthSeconds > 0.0)
    {
        if (startSeconds + lengthSeconds > fileSeconds + 0.001)
            return fail ("--start plus --length reach " +
                         juce::String (NumberText::fixed (startSeconds + lengthSeconds, 2)) +
                         " s, past the end of INPUT (" + juce::String (NumberText::fixed (fileSeconds, 2)) +
                         " s long)");
        count = juce::jmin (count, (juce::int64) std::llround (lengthSeconds * rate));
    }

    const auto& entries = DetectCatalogue::entries();
    TrackedDetection detection;
    detection.prepare (entries.data(), (int) entries.size(), rate);
    if (timeline != nullptr)
    {
        timeline->prepare (entries.data(), (int) entries.size(), rate / detection.hopSamples());
        detection.onAnalysis = [timeline] (double hz, double confidence) { timeline->push (hz, confidence); };
    }

    // Streams in chunks, the channels averaged: memory does not grow with the file's length.
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, chunk);
    std::vector<float> mono (chunk);
    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin<juce::int64> (chunk, count - done);
        if (!reader->read (&buffer, 0, n, first + done, true, true))
            return fail ("INPUT could not be read past " +
                         juce::String (NumberText::fixed ((double) (first + done) / rate, 2)) + " s");
        // As the renderer: a header claiming far more than the file holds stops the reading at once. A
        // decoder reads at most a frame ahead, so the renderer's second and a small chunk of slack do.
        if (const auto why = AudioInput::farShort (*input.end, first + done + n, reader->lengthInSamples,
                                                   rate, (juce::int64) rate + 8192);
            why.isNotEmpty())
            return fail (why);
        const float scale = 1.0f / (float) buffer.getNumChannels();
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                sum += buffer.getSample (ch, i);
            mono[(size_t) i] = sum * scale; // a NaN or absurd value becomes 0 inside the detection
        }
        detection.push (mono.data(), n);
        done += n;
    }
    outcome.result = detection.finish();
    outcome.analysedSeconds = (double) count / rate;

    const auto& result = outcome.result;
    if (result.numCandidates == 0)
    {
        const double need = detection.detector.minStableSeconds;
        if (result.stableSeconds < need)
            return fail ("not enough voiced audio to decide: " +
                         juce::String (NumberText::fixed (result.stableSeconds, 1)) +
                         " s of steady pitch found, at least " + juce::String (NumberText::fixed (need, 0)) +
                         " s needed");
        return fail ("no clear scale in INPUT: its pitches fit no maqam of the catalogue");
    }
    if (timeline != nullptr)
        timeline->finish (result);

    return outcome;
}
