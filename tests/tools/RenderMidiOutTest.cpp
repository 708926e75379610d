/*
 * Checks that --midi-out writes the sung notes as a Standard MIDI File. readMidi reads the file
 * back through the framework's reader and turns track 0's short messages into sample-stamped
 * events, which the tests turn into notes and score against the take's own notes. The first test
 * checks the file's header and that each note is on its step. The second checks that
 * --keep-latency shifts every event by the processor's latency. The third checks that an
 * unwritable MIDI path is refused before any audio is written.
 */
#include "NaturalTakes.h"
#include "RenderTestFiles.h"
#include "SungNoteScore.h"
#include "TestSignals.h"
#include "VoiceWithTruth.h"

#include <gtest/gtest.h>

#include <cmath>

// --midi-out: the sung notes written as a Standard MIDI File, read back with the framework's reader, and
// judged against the take's own notes.

using namespace RenderTestFiles;

namespace
{
// The header fields and track 0's channel events, as read back; ok is false when the stream could
// not be opened or parsed.
struct ReadBack
{
    bool ok = false;
    int type = -1;
    int tracks = 0;
    int ticksPerQuarter = 0;
    double tempoSecondsPerQuarter = 0.0;
    std::vector<NoteEvent> events; ///< stamped in samples at fs
};

// Only track 0 is read, and the header fields are filled in even when parsing fails, so a test can
// report what came back.
ReadBack readMidi (const juce::File& file)
{
    ReadBack r;
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    // The false asks the reader not to add note-offs of its own, so the events are only those the
    // file holds.
    r.ok = in.openedOk() && midi.readFrom (in, false, &r.type);
    r.tracks = midi.getNumTracks();
    r.ticksPerQuarter = midi.getTimeFormat();
    if (!r.ok || r.tracks < 1)
        return r;
    const auto& track = *midi.getTrack (0);
    for (const auto* e : track)
    {
        const auto& m = e->message;
        if (m.isTempoMetaEvent())
            r.tempoSecondsPerQuarter = m.getTempoSecondsPerQuarterNote();
        // Meta events and anything longer than three bytes (such as SysEx) are skipped, so only
        // channel messages reach the note list.
        if (m.isMetaEvent() || m.getRawDataSize() > 3)
            continue;
        NoteEvent n;
        // Ticks become seconds at a fixed 120 bpm (half a second per quarter, the tempo the first
        // test checks for): at 960 ticks per quarter, tick 960 is 960 / 1920 = 0.5 s, so it lands
        // on sample 0.5 * fs.
        n.sample = std::llround (m.getTimeStamp() / (2.0 * r.ticksPerQuarter) * fs);
        n.size = (std::uint8_t) m.getRawDataSize();
        std::copy (m.getRawData(), m.getRawData() + n.size, n.bytes);
        r.events.push_back (n);
    }
    return r;
}
} // namespace

TEST (RenderMidiOut, ThePhrasesNotesOnTheirStepsInAStandardFile)
{
    ScratchFolder dir;
    std::vector<double> stepHz;
    VoiceWithTruth::Voice voice;
    voice.vibratoCents = 80.0; // +-40 cents
    voice.vibratoHz = 6.0;
    const auto take = VoiceWithTruth::phrase (fs, NaturalTakes::bayatiPhrase (stepHz), 5, voice);
    ASSERT_TRUE (write (dir.file ("take.wav"), {take.samples}, fs));

    const auto r =
        run ({"--maqam", "Bayati", "--root", "D", "--midi-out", dir.file ("notes.mid").getFullPathName(),
              "-q", dir.file ("take.wav").getFullPathName(), dir.file ("out.wav").getFullPathName()});
    ASSERT_EQ (r.status, 0) << r.err;

    const auto back = readMidi (dir.file ("notes.mid"));
    ASSERT_TRUE (back.ok);
    EXPECT_EQ (back.type, 1);
    EXPECT_EQ (back.tracks, 1);
    // 960 ticks per quarter at 0.5 s per quarter is the resolution and tempo that the conversion
    // in readMidi assumes.
    EXPECT_EQ (back.ticksPerQuarter, 960);
    EXPECT_DOUBLE_EQ (back.tempoSecondsPerQuarter, 0.5);

    const auto notes = SungNoteList::of (back.events);
    EXPECT_TRUE (notes.rangeStatedFirst);
    std::vector<double> stepKeyCents;
    for (double f : stepHz)
        stepKeyCents.push_back (NotePitch::keyCents (f, 440.0));
    // Every sung note must be scored on its own step, with none split or added, onsets within 30
    // ms and bends within 2 cents.
    const auto s = SungNoteScore::of (take, stepKeyCents, notes);
    EXPECT_EQ (s.rightStep, s.sung);
    EXPECT_EQ (s.splits, 0);
    EXPECT_EQ (s.extra, 0);
    EXPECT_LE (s.worstOnsetMs, 30.0);
    EXPECT_LE (s.worstBendCents, 2.0);
    for (const auto& n : notes.notes)
        EXPECT_GT (n.end, n.start) << "every note ends";
}

TEST (RenderMidiOut, KeepLatencyDelaysTheNotesByIt)
{
    ScratchFolder dir;
    const auto voice = TestSignals::sungVoice (fs, 3.0, 4);
    ASSERT_TRUE (write (dir.file ("take.wav"), {voice}, fs));
    const auto take = dir.file ("take.wav").getFullPathName();
    ASSERT_EQ (run ({"-q", "--midi-out", dir.file ("a.mid").getFullPathName(), take,
                     dir.file ("a.wav").getFullPathName()})
                   .status,
               0);
    const auto kept = run ({"--keep-latency", "--midi-out", dir.file ("b.mid").getFullPathName(), take,
                            dir.file ("b.wav").getFullPathName()});
    ASSERT_EQ (kept.status, 0) << kept.err;

    const auto a = readMidi (dir.file ("a.mid")), b = readMidi (dir.file ("b.mid"));
    // The two files must hold the same events in the same order, so they can be compared index by
    // index.
    ASSERT_EQ (a.events.size(), b.events.size());
    ASSERT_GT (SungNoteList::of (a.events).notes.size(), 3u);
    const int latency = 822; // the normal mode at 44.1 kHz
    // Events at sample 0 are not compared, since those are not moved by the delay; the others may
    // differ by up to one tick (0.5 s / 960 = fs / 1920 samples).
    for (size_t k = 0; k < a.events.size(); ++k)
        if (a.events[k].sample > 0)
            EXPECT_NEAR ((double) (b.events[k].sample - a.events[k].sample), latency, fs / 1920.0)
                << "event " << k;
}

TEST (RenderMidiOut, ANameThatCannotBeWrittenIsRefused)
{
    ScratchFolder dir;
    ASSERT_TRUE (write (dir.file ("take.wav"), {TestSignals::sungVoice (fs, 0.5)}, fs));
    const auto r = run ({"-q", "--midi-out", dir.file ("no/such/folder/x.mid").getFullPathName(),
                         dir.file ("take.wav").getFullPathName(), dir.file ("out.wav").getFullPathName()});
    // Status 2 with the option named in the message, and out.wav must not exist, so the path is
    // checked before any rendering is done.
    EXPECT_EQ (r.status, 2);
    EXPECT_NE (r.err.find ("--midi-out"), std::string::npos) << r.err;
    EXPECT_FALSE (dir.file ("out.wav").exists());
}
