#include "DetectFile.h"
#include "core/io/ReadableAudio.h"

#include "core/detect/DetectCatalogue.h"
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

DetectFile::Outcome DetectFile::run (const juce::File& file, double startSeconds, double lengthSeconds)
{
    Outcome outcome;
    auto fail = [&outcome] (const juce::String& message)
    {
        outcome.error = message;
        outcome.result.numCandidates = 0;
        return outcome;
    };

    if (file.isDirectory())
        return fail ("INPUT " + file.getFullPathName() + " is a folder");
    if (!file.existsAsFile())
        return fail ("INPUT " + file.getFullPathName() + " does not exist");
    if (!file.hasReadAccess())
        return fail ("INPUT " + file.getFullPathName() + " cannot be read (permissions)");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return fail ("INPUT " + file.getFullPathName() + " is not an audio file this program reads (" +
                     formats.getWildcardForAllFormats() + ")");
    if (const auto why = ReadableAudio::problem (*reader); why.isNotEmpty())
        return fail ("INPUT cannot be read: " + why);
    if (reader->numChannels < 1 || reader->sampleRate < 8000.0 || reader->sampleRate > 192000.0)
        return fail ("INPUT has " + juce::String (reader->numChannels) + " channels at " +
                     juce::String (reader->sampleRate) +
                     " Hz; needed: at least one channel, 8000 to 192000 Hz");

    const double rate = reader->sampleRate;
    const auto length = samplesHeld (*reader, file);
    const double fileSeconds = (double) length / rate;
    if (length <= 0)
        return fail ("INPUT holds no audio");
    if (startSeconds >= fileSeconds)
        return fail ("--start " + juce::String (startSeconds) + " s is not inside INPUT (" +
                     juce::String (fileSeconds, 2) + " s long)");
    const auto first = (juce::int64) std::llround (startSeconds * rate);
    juce::int64 count = length - first;
    if (lengthSeconds > 0.0)
    {
        if (startSeconds + lengthSeconds > fileSeconds + 0.001)
            return fail ("--start plus --length reach " + juce::String (startSeconds + lengthSeconds, 2) +
                         " s, past the end of INPUT (" + juce::String (fileSeconds, 2) + " s long)");
        count = juce::jmin (count, (juce::int64) std::llround (lengthSeconds * rate));
    }

    const auto& entries = DetectCatalogue::entries();
    TrackedDetection detection;
    detection.prepare (entries.data(), (int) entries.size(), rate);

    // Streams in chunks, the channels averaged: memory does not grow with the file's length.
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, chunk);
    std::vector<float> mono (chunk);
    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin<juce::int64> (chunk, count - done);
        if (!reader->read (&buffer, 0, n, first + done, true, true))
            return fail ("INPUT could not be read past " + juce::String ((double) (first + done) / rate, 2) +
                         " s");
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
            return fail ("not enough voiced audio to decide: " + juce::String (result.stableSeconds, 1) +
                         " s of steady pitch found, at least " + juce::String (need, 0) + " s needed");
        return fail ("no clear scale in INPUT: its pitches fit no maqam of the catalogue");
    }

    return outcome;
}
