/*
 * Opens INPUT with every check in a fixed order: the path's kind and read access first, so no
 * stream is opened for a folder or a missing file, then the watched reader, then the frame layout,
 * then the sample-rate range. Any refusal returns an error and a null end, and success hands over
 * the reader with its watched stream. farShort is called while samples are read. It compares the
 * samples handed out so far with what the bytes actually read could encode, and with the length
 * the header claims.
 */
#include "core/io/AudioInput.h"

#include "core/io/ReadableAudio.h"
#include "core/io/WatchedInput.h"
#include "core/text/NumberText.h"

namespace
{
/** "12.5 s", "3.2 min" or "27.1 h": a forged header's claim reads better in hours. */
juce::String durationText (double seconds)
{
    // The unit is chosen by thresholds: 90 s gives "90.0 s", 5400 s gives "90.0 min", and 97560 s
    // gives "27.1 h".
    if (seconds < 120.0)
        return juce::String (NumberText::fixed (seconds, 1)) + " s";
    if (seconds < 7200.0)
        return juce::String (NumberText::fixed (seconds / 60.0, 1)) + " min";
    return juce::String (NumberText::fixed (seconds / 3600.0, 1)) + " h";
}
} // namespace

AudioInput::Opened AudioInput::open (juce::AudioFormatManager& formats, const juce::File& file)
{
    Opened opened;
    const auto name = file.getFullPathName();
    if (file.isDirectory())
        opened.error = "INPUT " + name + " is a folder";
    else if (!file.existsAsFile())
        opened.error = "INPUT " + name + " does not exist";
    else if (!file.hasReadAccess())
        opened.error = "INPUT " + name + " cannot be read (permissions)";
    if (opened.error.isNotEmpty())
        return opened;

    // On success this sets opened.end to the watched stream, which the reader owns.
    auto reader = WatchedInput::open (formats, file, opened.end);
    if (reader == nullptr)
        opened.error = "INPUT " + name + " is not an audio file this program reads (" +
                       formats.getWildcardForAllFormats() + ")";
    else if (const auto why = ReadableAudio::problem (*reader); why.isNotEmpty())
        opened.error = "INPUT cannot be read: " + why;
    else if (reader->sampleRate < minSampleRate || reader->sampleRate > maxSampleRate)
        opened.error = "INPUT's sample rate " + juce::String (NumberText::shortest (reader->sampleRate)) +
                       " Hz is outside " + juce::String (NumberText::shortest (minSampleRate)) + " to " +
                       juce::String (NumberText::shortest (maxSampleRate)) + " Hz";
    // A refused reader is destroyed when this function returns, and the stream it owns goes with
    // it, so end is cleared rather than left pointing at it.
    if (opened.error.isEmpty())
        opened.reader = std::move (reader);
    else
        opened.end = nullptr;
    return opened;
}

juce::String AudioInput::farShort (const InputEndSignal& end, long long handedOut, long long claimed,
                                   double sampleRate, long long lookAhead)
{
    // Each byte read can encode at most maxFramesPerByte (5462) frames. For example, 1000 bytes
    // read with a lookAhead of 4096 can hold 5462000 + 4096 samples.
    const long long canHold = end.readExtent() * InputEndSignal::maxFramesPerByte + lookAhead;
    const bool ended = end.ranDry() || handedOut > canHold;
    // Both conditions must hold for a refusal. Given claimed 480000, handedOut 479000 and
    // lookAhead 4096, the shortfall of 1000 is within the read-ahead, so the result is empty even
    // when the reader ran dry.
    if (!ended || claimed - handedOut <= lookAhead)
        return {};
    return "INPUT's audio ends within its first " +
           juce::String (NumberText::fixed ((double) handedOut / sampleRate, 2)) + " s, far short of the " +
           durationText ((double) claimed / sampleRate) +
           " its header claims: the file is truncated or its header is damaged";
}
