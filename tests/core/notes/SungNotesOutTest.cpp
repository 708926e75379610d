#include "AllocationGuard.h"
#include "SameBits.h"
#include "SungNoteList.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <vector>

// The processor's MIDI output: where the sung-note events land in the host's blocks, that it never
// allocates, and that the audio does not change for it.

namespace
{
/** What the processor sent, at absolute output samples, and what the transcriber stamped, with the first
    sample of the block in which each event was decided. */
struct MidiRun : SungNotesOut::Listener
{
    struct Sent
    {
        std::int64_t at;
        std::uint8_t bytes[3];
    };
    std::vector<Sent> sent;
    std::vector<NoteEvent> stamped;
    std::vector<std::int64_t> decidedInBlock;
    std::int64_t blockStart = 0;
    std::vector<float> audio;

    void sungNoteEvent (const NoteEvent& e) override
    {
        stamped.push_back (e);
        decidedInBlock.push_back (blockStart);
    }

    void run (TuneProcessor& p, const std::vector<float>& voice, int blockSize)
    {
        p.setSungNoteListener (this);
        juce::AudioBuffer<float> buffer (1, blockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < (int) voice.size(); start += blockSize)
        {
            const int len = std::min (blockSize, (int) voice.size() - start);
            buffer.setSize (1, len, false, false, true);
            buffer.copyFrom (0, 0, voice.data() + start, len);
            blockStart = start;
            p.processBlock (buffer, midi);
            for (const auto m : midi)
                sent.push_back ({start + m.samplePosition, {m.data[0], m.data[1], m.data[2]}});
            audio.insert (audio.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + len);
        }
        p.setSungNoteListener (nullptr);
    }
};

std::unique_ptr<TuneProcessor> monoProcessor (double rate, int blockSize)
{
    auto p = std::make_unique<TuneProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::mono());
    layout.outputBuses.add (juce::AudioChannelSet::mono());
    p->setBusesLayout (layout);
    p->prepareToPlay (rate, blockSize);
    return p;
}
} // namespace

TEST (SungNotesOut, EventsGoOutAtTheirStampPlusTheLatency)
{
    const auto voice = TestSignals::sungVoice (44100.0, 6.0, 3);
    for (int blockSize : {1, 64, 512, 4096})
    {
        SCOPED_TRACE (blockSize);
        auto p = monoProcessor (44100.0, blockSize);
        MidiRun r;
        r.run (*p, voice, blockSize);
        const int latency = p->getLatencySamples();

        ASSERT_GT (SungNoteList::of (r.stamped).notes.size(), 5u) << "the voice sings notes";
        ASSERT_EQ (r.sent.size(), r.stamped.size()) << "every event decided in time goes out";
        for (size_t k = 0; k < r.sent.size(); ++k)
        {
            // Due where the corrected voice has it; one decided later than that goes out with its block.
            const std::int64_t due = std::max (r.stamped[k].sample + latency, r.decidedInBlock[k]);
            EXPECT_EQ (r.sent[k].at, due) << "event " << k;
            EXPECT_EQ (0, std::memcmp (r.sent[k].bytes, r.stamped[k].bytes, r.stamped[k].size))
                << "event " << k;
        }
    }
}

TEST (SungNotesOut, NeverAllocatesWhateverTheHostsBuffer)
{
    const auto voice = TestSignals::sungVoice (48000.0, 4.0, 5);
    auto p = monoProcessor (48000.0, 480);
    juce::AudioBuffer<float> buffer (1, 480);
    juce::MidiBuffer fresh, reserved, withInput;
    reserved.ensureSize (2048); // as the VST3 and LV2 wrappers keep theirs
    size_t notesOn = 0;
    int offset = 0;
    for (int blockSize : {480, 1, 7, 333})
        for (int start = 0; start + blockSize <= 24000; start += blockSize, offset += blockSize)
        {
            buffer.setSize (1, blockSize, false, false, true);
            buffer.copyFrom (0, 0, voice.data() + (offset % 180000), blockSize);
            auto& midi = blockSize == 7 ? fresh : (blockSize == 333 ? withInput : reserved);
            if (&midi == &withInput) // what a host brings in stays out of the output
                midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
            AllocationGuard guard;
            p->processBlock (buffer, midi);
            ASSERT_EQ (guard.count(), 0u) << "block size " << blockSize << " at sample " << start;
            for (const auto m : midi)
            {
                ASSERT_FALSE (m.getMessage().isController() && m.getMessage().getControllerNumber() == 7);
                notesOn += m.getMessage().isNoteOn() ? 1 : 0;
            }
        }
    EXPECT_GT (notesOn, 3u) << "notes went out";
}

TEST (SungNotesOut, TheAudioIsTheEnginesBitForBit)
{
    // The chain before the MIDI output: the engine alone, with the settings and scale the processor gives it.
    const auto voice = TestSignals::sungVoice (44100.0, 4.0, 9);
    auto p = monoProcessor (44100.0, 256);
    MidiRun r;
    r.run (*p, voice, 256);
    ASSERT_FALSE (r.sent.empty());

    PsolaShifter engine;
    engine.prepare (44100.0, 256);
    engine.setSettings (p->getEngine().settings());
    bool on[24], bypass[24];
    for (int k = 0; k < 24; ++k)
        on[k] = p->getEngine().scale().isOn (k), bypass[k] = p->getEngine().scale().isBypassed (k);
    engine.setScale (on, bypass, p->getEngine().scale().tonicHz());
    std::vector<float> alone = voice;
    for (size_t i = 0; i < alone.size(); i += 256)
        engine.process (alone.data() + i, (int) std::min<size_t> (256, alone.size() - i));

    ASSERT_EQ (alone.size(), r.audio.size());
    for (size_t i = 0; i < alone.size(); ++i)
        ASSERT_TRUE (sameBits (alone[i], r.audio[i])) << "sample " << i;
}

TEST (SungNotesOut, AnotherPrepareEndsTheSoundingNoteFirst)
{
    const auto voice = TestSignals::sungVoice (44100.0, 3.0, 3);
    auto p = monoProcessor (44100.0, 512);
    MidiRun r;
    // Stop in the middle of a note: find one sounding at the end of the first run.
    std::vector<float> part (voice.begin(), voice.begin() + 60000);
    r.run (*p, part, 512);
    const auto before = SungNoteList::of (r.stamped);
    ASSERT_FALSE (before.notes.empty());

    p->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> silence (1, 512);
    silence.clear();
    juce::MidiBuffer midi;
    p->processBlock (silence, midi);
    int ons = 0, offs = 0;
    for (const auto& s : r.sent)
        ons += (s.bytes[0] & 0xF0) == 0x90, offs += (s.bytes[0] & 0xF0) == 0x80;
    for (const auto m : midi)
        ons += m.getMessage().isNoteOn(), offs += m.getMessage().isNoteOff();
    EXPECT_EQ (ons, offs) << "every note sent is ended";
}
