/*
 * Reads a Standard MIDI File of targets into timed channel messages for the renderer. read bounds
 * the file size through BoundedFile and hands the bytes to fromBytes, which first checks the chunk
 * structure with chunkProblem, then parses with juce::MidiFile, rejects meta events cut short by
 * their track, converts ticks to seconds and each channel message to a rounded sample position.
 * The result is sorted by sample, and every failure is reported as a phrase that follows the
 * file's name.
 */
#include "MidiTargetsFile.h"

#include "core/io/BoundedFile.h"

#include <algorithm>
#include <cmath>

namespace
{
// Reads bytes (at most 4) as an unsigned big-endian number, the byte order SMF uses: {0x00, 0x01,
// 0xE0} gives 480.
std::uint32_t bigEndian (const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

/** Why the chunks of an SMF do not add up, or an empty string. The framework's reader refuses the same
    files, but without saying why. */
juce::String chunkProblem (const std::uint8_t* data, size_t size)
{
    // Fewer than 14 bytes cannot hold the 8-byte chunk header plus the 6-byte header body read
    // below.
    if (size < 14 || bigEndian (data, 4) != bigEndian (reinterpret_cast<const std::uint8_t*> ("MThd"), 4))
        return "is not a Standard MIDI File (it does not start with an MThd header)";
    const auto headerLength = bigEndian (data + 4, 4);
    // size is at least 14 here, so size - 8 cannot wrap.
    if (headerLength < 6 || headerLength > size - 8)
        return "has a header that claims " + juce::String (headerLength) + " bytes (6 expected; " +
               juce::String (size - 8) + " in the file)";
    const auto tracks = bigEndian (data + 10, 2);
    const auto division = bigEndian (data + 12, 2);
    // With the top bit clear, the division is ticks per quarter note; with it set, it is SMPTE
    // timing, and the low byte holds ticks per frame. Either being 0 makes a tick length
    // undefined.
    if ((division & 0x8000) == 0 ? division == 0 : (division & 0xFF) == 0)
        return "has a time division of 0 ticks";

    size_t at = 8 + headerLength;
    for (std::uint32_t t = 0; t < tracks; ++t)
    {
        // Each subtraction below stays non-negative because at never passes size: the check before
        // the addition keeps at + 8 + length within the file.
        if (size - at < 8)
            return "is truncated: it declares " + juce::String (tracks) +
                   " tracks and ends inside or before track " + juce::String (t + 1);
        const auto length = bigEndian (data + at + 4, 4);
        if (length > size - at - 8)
            return "is truncated or damaged: track " + juce::String (t + 1) + " claims " +
                   juce::String (length) + " bytes, and " + juce::String (size - at - 8) + " remain";
        at += 8 + (size_t) length;
    }
    if (at != size)
        return "has " + juce::String (size - at) + " bytes after the last of its " + juce::String (tracks) +
               " tracks";
    return {};
}

/** A meta event whose stated length runs past its track (the reader cuts it at the track's end). */
bool metaEventCut (const juce::MidiMessage& m)
{
    if (!m.isMetaEvent() || m.getRawDataSize() < 2)
        return false;
    const auto length =
        juce::MidiMessage::readVariableLengthValue (m.getRawData() + 2, m.getRawDataSize() - 2);
    // The raw data is 0xFF, the type byte, a variable-length length, then the data. If the
    // declared length exceeds what follows, the reader has cut the event.
    return !length.isValid() || length.value > m.getRawDataSize() - 2 - length.bytesUsed;
}

/** A channel message: what the processor takes (meta events and SysEx are left out). */
bool isChannelMessage (const juce::MidiMessage& m)
{
    const int status = m.getRawData()[0];
    // Status bytes 0x80 to 0xEF are the channel voice messages; the size limit excludes anything
    // longer.
    return m.getRawDataSize() <= 3 && status >= 0x80 && status < 0xF0;
}
} // namespace

MidiTargetsFile::Result MidiTargetsFile::fromBytes (const std::string& bytes, double sampleRate)
{
    Result result;
    const auto* data = reinterpret_cast<const std::uint8_t*> (bytes.data());
    if (auto problem = chunkProblem (data, bytes.size()); problem.isNotEmpty())
    {
        result.error = problem;
        return result;
    }

    juce::MidiFile file;
    juce::MemoryInputStream stream (bytes.data(), bytes.size(), false);
    // No ownership or copy is taken, so bytes must outlive the stream, which it does within this
    // call.
    if (!file.readFrom (stream, false))
    {
        result.error = "could not be read as a Standard MIDI File";
        return result;
    }
    // Checked before the conversion to seconds, so a damaged file is refused before any event is
    // timed.
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
            if (metaEventCut (holder->message))
            {
                result.error = "is truncated or damaged: a meta event in track " + juce::String (t + 1) +
                               " claims more bytes than its track holds";
                return result;
            }

    file.convertTimestampTicksToSeconds();
    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* holder : *file.getTrack (t))
        {
            const auto& m = holder->message;
            if (!isChannelMessage (m))
                continue;
            const double seconds = m.getTimeStamp();
            // The limit keeps seconds * sampleRate under 2^53, where a double still holds every
            // integer, so llround gives an exact sample. Example: 1.5 s at 48000 Hz is sample
            // 72000.
            if (!std::isfinite (seconds) || seconds < 0.0 || seconds * sampleRate > 9.0e15)
            {
                result.error = "has an event at an impossible time (" + juce::String (seconds) + " s)";
                return result;
            }
            result.events.push_back ({(long long) std::llround (seconds * sampleRate), m});
        }
    // Tracks are appended one after another, so this sort merges them; stable_sort keeps the
    // file's order among events at the same sample.
    std::stable_sort (result.events.begin(), result.events.end(),
                      [] (const TimedMidi& a, const TimedMidi& b) { return a.sample < b.sample; });
    return result;
}

MidiTargetsFile::Result MidiTargetsFile::read (const juce::File& file, double sampleRate)
{
    const auto read = BoundedFile::read (file, maxBytes);
    Result result;
    switch (read.status)
    {
        case BoundedFile::Result::Status::ok:
            return fromBytes (read.bytes, sampleRate);
        case BoundedFile::Result::Status::missing:
            result.error = "does not exist";
            break;
        case BoundedFile::Result::Status::tooLarge:
            // 16 MiB with the current maxBytes.
            result.error = "is larger than " + juce::String ((int) (maxBytes >> 20)) + " MiB";
            break;
        case BoundedFile::Result::Status::unreadable:
            result.error = "cannot be read";
            break;
    }
    return result;
}
