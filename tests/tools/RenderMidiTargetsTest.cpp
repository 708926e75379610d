#include "PitchMeasure.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// --midi-targets: the notes and bends of a MIDI file are the targets over time, as live; a damaged file
// is refused with 2 and the reason.

using namespace RenderTestFiles;

namespace
{
/** A type 1 file, 960 ticks per quarter at 120 bpm: note 57 from 0.5 s, bent a quarter tone up at
    1.0 s, released at 1.5 s. */
std::string targetsFile()
{
    juce::MidiMessageSequence track;
    auto at = [] (juce::MidiMessage m, double seconds) { return m.withTimeStamp (seconds * 1920.0); };
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);
    track.addEvent (at (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0.5));
    track.addEvent (at (juce::MidiMessage::pitchWheel (1, 10240), 1.0));
    track.addEvent (at (juce::MidiMessage::noteOff (1, 57), 1.5));
    track.addEvent (at (juce::MidiMessage::endOfTrack(), 1.5));
    juce::MidiFile file;
    file.setTicksPerQuarterNote (960);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out, 1);
    return std::string ((const char*) out.getData(), out.getDataSize());
}

bool writeBytes (const juce::File& file, const std::string& bytes)
{
    return file.replaceWithData (bytes.data(), bytes.size());
}

double pitchOver (const std::vector<float>& x, double from, double to)
{
    return PitchMeasure::peakHz (x, (size_t) (from * fs), (size_t) ((to - from) * fs), fs, 150.0, 300.0);
}

double noteHz (double note)
{
    return 440.0 * std::exp2 ((note - 69.0) / 12.0);
}
} // namespace

TEST (RenderMidiTargets, NotesAndBendsOfTheFileAreTheTargetsOverTime)
{
    ScratchFolder folder;
    const auto in = folder.file ("in.wav"), out = folder.file ("out.wav"), mid = folder.file ("targets.mid");
    ASSERT_TRUE (write (in, {TestSignals::harmonicTone (205.0, fs, (int) (2.0 * fs), 10)}, fs));
    const auto bytes = targetsFile();
    ASSERT_FALSE (bytes.empty());
    ASSERT_TRUE (writeBytes (mid, bytes));

    const auto r = run ({"-q", "--maqam", "Rast", "--root", "D", "--midi-targets", mid.getFullPathName(),
                         in.getFullPathName(), out.getFullPathName()});
    ASSERT_EQ (r.status, 0) << r.err;
    const auto output = read (out).channels[0];

    // Before the note and after it, Rast on D: 205 Hz is nearest G (500 cents above D3).
    const double g3 = 440.0 * std::exp2 (-14.0 / 12.0);
    EXPECT_NEAR (PitchMeasure::cents (pitchOver (output, 0.15, 0.45), g3), 0.0, 2.0);
    EXPECT_NEAR (PitchMeasure::cents (pitchOver (output, 1.65, 1.95), g3), 0.0, 2.0);
    // The note, then the same note a quarter tone up.
    EXPECT_NEAR (PitchMeasure::cents (pitchOver (output, 0.6, 0.95), noteHz (57.0)), 0.0, 2.0);
    EXPECT_NEAR (PitchMeasure::cents (pitchOver (output, 1.1, 1.45), noteHz (57.5)), 0.0, 2.0);
}

TEST (RenderMidiTargets, DamagedFilesExitWithTwoAndTheReason)
{
    const auto good = targetsFile();
    ASSERT_GT (good.size(), 30u);
    auto withByte = [&good] (size_t at, unsigned char value)
    {
        auto b = good;
        b[at] = (char) value;
        return b;
    };
    // The track's length field is bytes 18-21; its first event (the tempo meta event) starts at 22.
    auto absurdTrack = good;
    absurdTrack.replace (18, 4, "\xFF\xFF\xFF\xF0", 4);
    auto longMeta = good;
    longMeta[25] = (char) 0x7F; // the tempo event claims 127 bytes

    struct Case
    {
        std::string name, bytes, reason;
    };
    const Case table[] = {
        {"cut in the middle", good.substr (0, good.size() - 7), "truncated"},
        {"cut inside the header", good.substr (0, 10), "not a Standard MIDI File"},
        {"a track of absurd length", absurdTrack, "claims 4294967280 bytes"},
        {"a header of absurd length", withByte (4, 0x7F), "header that claims"},
        {"a meta event longer than its track", longMeta, "meta event"},
        {"bytes after the last track", good + "junk", "after the last"},
        {"a time division of 0", withByte (12, 0).replace (13, 1, 1, '\0'), "time division of 0"},
        {"not MIDI at all", "RIFF....WAVEfmt ", "not a Standard MIDI File"},
        {"empty", "", "not a Standard MIDI File"},
    };
    ScratchFolder folder;
    const auto in = folder.file ("in.wav"), out = folder.file ("out.wav"), mid = folder.file ("targets.mid");
    ASSERT_TRUE (write (in, {TestSignals::harmonicTone (205.0, fs, (int) (0.3 * fs), 10)}, fs));
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeBytes (mid, c.bytes) || c.bytes.empty());
        if (c.bytes.empty())
            mid.create();
        const auto r =
            run ({"--midi-targets", mid.getFullPathName(), in.getFullPathName(), out.getFullPathName()});
        EXPECT_EQ (r.status, 2);
        EXPECT_NE (r.err.find (c.reason), std::string::npos) << r.err;
        EXPECT_FALSE (out.exists());
    }
    const auto r = run ({"--midi-targets", folder.file ("none.mid").getFullPathName(), in.getFullPathName(),
                         out.getFullPathName()});
    EXPECT_EQ (r.status, 2);
    EXPECT_NE (r.err.find ("does not exist"), std::string::npos) << r.err;
}
