#include "../PlainParameters.h"
#include "AllocationGuard.h"
#include "Fnv1aDigest.h"
#include "PitchMeasure.h"
#include "TestSignals.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// MIDI in through the processor: held notes as targets, at their sample whatever the block size; bends;
// nothing allocated, nothing broken, nothing changed when unused.
namespace
{
constexpr double kRate = 44100.0;

struct Event
{
    std::int64_t sample;
    std::vector<std::uint8_t> bytes;
};

/** Runs a mono signal through the processor in blocks, each event in the block that holds its sample;
    returns channel 0. */
std::vector<float> renderMono (TuneProcessor& p, const std::vector<float>& input, int blockSize,
                               const std::vector<Event>& events)
{
    const int n = (int) input.size();
    std::vector<float> out ((size_t) n);
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int start = 0; start < n; start += blockSize)
    {
        const int len = std::min (blockSize, n - start);
        buffer.setSize (1, len, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, len);
        midi.clear();
        for (; next < events.size() && events[next].sample < start + len; ++next)
            midi.addEvent (events[next].bytes.data(), (int) events[next].bytes.size(),
                           (int) (events[next].sample - start));
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + len, out.begin() + start);
    }
    return out;
}

std::vector<std::uint8_t> noteOn (int note, int channel = 0)
{
    return {(std::uint8_t) (0x90 | channel), (std::uint8_t) note, 100};
}

std::vector<std::uint8_t> noteOff (int note, int channel = 0)
{
    return {(std::uint8_t) (0x80 | channel), (std::uint8_t) note, 0};
}

std::vector<std::uint8_t> bend (int value, int channel = 0)
{
    return {(std::uint8_t) (0xE0 | channel), (std::uint8_t) (value & 127), (std::uint8_t) (value >> 7)};
}

std::vector<std::uint8_t> controller (int number, int value, int channel = 0)
{
    return {(std::uint8_t) (0xB0 | channel), (std::uint8_t) number, (std::uint8_t) value};
}

/** Records, for every tracker analysis, whether the engine then followed a held note. */
class RecordingProcessor : public TuneProcessor
{
public:
    struct Analysis
    {
        std::int64_t sample; ///< newest input sample the analysis saw
        bool valid;          ///< the tracker found a period (only then is a target chosen)
        bool followsNote;
        int note;
    };
    std::vector<Analysis> analyses;

private:
    void analysed (const PsolaShifter& engine, std::int64_t sampleIndex) noexcept override
    {
        analyses.push_back ({sampleIndex, engine.periodTracker().outputValid, engine.followsNote(),
                             engine.noteTarget().followedNote()});
    }
};

double midiNoteHz (double note, double a4 = 440.0)
{
    return a4 * std::exp2 ((note - 69.0) / 12.0);
}

} // namespace

// A note played at sample s is followed from the first analysis that has heard sample s (at most one hop
// later), and released likewise, whatever the block size and wherever s falls in it.
TEST (MidiTargets, FollowedFromTheNextAnalysisWhateverTheBlockSize)
{
    const auto voice = TestSignals::harmonicTone (200.0, kRate, (int) (0.7 * kRate));
    for (const int blockSize : {1, 7, 64, 100, 512, 1000, 4096})
        for (const std::int64_t s : {13199, 13200, 13250})
        {
            SCOPED_TRACE ("block " + std::to_string (blockSize) + ", note at " + std::to_string (s));
            RecordingProcessor p;
            setPlain (p, TuneParameters::midiTargets, 1.0f);
            p.prepareToPlay (kRate, blockSize);
            p.analyses.reserve (20000);
            const std::int64_t off = s + 8000;
            renderMono (p, voice, blockSize, {{s, noteOn (57)}, {off, noteOff (57)}});

            const int hop = p.getEngine().hopSamples();
            int firstOn = -1, firstOff = -1, checked = 0;
            for (const auto& a : p.analyses)
            {
                if (!a.valid)
                    continue;
                const bool shouldFollow = a.sample >= s && a.sample < off;
                ASSERT_EQ (a.followsNote, shouldFollow) << "analysis at " << a.sample;
                if (shouldFollow)
                    ASSERT_EQ (a.note, 57);
                if (shouldFollow && firstOn < 0)
                    firstOn = (int) (a.sample - s);
                if (a.sample >= off && firstOff < 0)
                    firstOff = (int) (a.sample - off);
                ++checked;
            }
            EXPECT_GT (checked, 150);
            EXPECT_GE (firstOn, 0);
            EXPECT_LT (firstOn, hop);
            EXPECT_GE (firstOff, 0);
            EXPECT_LT (firstOff, hop);
        }
}

// A held note with its channel's bend: the corrected voice lands on it, a quarter tone included, with the
// default range and with ranges set by RPN 0. Measured spectrally on the output.
TEST (MidiTargets, BendMovesTheTargetToAQuarterTone)
{
    struct Case
    {
        std::string name;
        std::vector<Event> events;
        double targetNote; ///< fractional MIDI note
    };
    const std::vector<Case> table = {
        {"no bend", {{0, noteOn (57)}}, 57.0},
        {"a quarter tone up, default range", {{0, bend (10240)}, {0, noteOn (57)}}, 57.5},
        {"a quarter tone down, RPN 0 = 1 semitone",
         {{0, controller (101, 0)},
          {0, controller (100, 0)},
          {0, controller (6, 1)},
          {0, controller (38, 0)},
          {0, bend (4096)},
          {0, noteOn (57)}},
         56.5},
        {"RPN 0 = 50 cents, bend full up",
         {{0, controller (101, 0)},
          {0, controller (100, 0)},
          {0, controller (6, 0)},
          {0, controller (38, 50)},
          {0, bend (16383)},
          {0, noteOn (57)}},
         57.0 + 0.5 * 8191.0 / 8192.0},
        {"a bend on another channel changes nothing", {{0, bend (10240, 1)}, {0, noteOn (57)}}, 57.0},
        {"the bend moves a note already held",
         {{0, noteOn (57)}, {(std::int64_t) (0.3 * kRate), bend (10240)}},
         57.5},
    };
    const auto voice = TestSignals::harmonicTone (212.0, kRate, (int) (1.5 * kRate));
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        TuneProcessor p;
        setPlain (p, TuneParameters::midiTargets, 1.0f);
        p.prepareToPlay (kRate, 512);
        const auto out = renderMono (p, voice, 512, c.events);
        const double hz =
            PitchMeasure::peakHz (out, (size_t) (0.9 * kRate), (size_t) (0.5 * kRate), kRate, 150.0, 300.0);
        EXPECT_NEAR (PitchMeasure::cents (hz, midiNoteHz (c.targetNote)), 0.0, 1.0) << hz << " Hz";
    }
}

// No allocation with any amount of MIDI: 10,000 events of every kind, well-formed or not, in one block.
TEST (MidiTargets, TenThousandEventsInOneBlockAllocateNothing)
{
    TuneProcessor p;
    setPlain (p, TuneParameters::midiTargets, 1.0f);
    constexpr int block = 4096;
    p.prepareToPlay (kRate, block);
    const auto voice = TestSignals::harmonicTone (220.0, kRate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int pass = 0; pass < 3; ++pass)
    {
        buffer.copyFrom (0, 0, voice.data(), block);
        buffer.copyFrom (1, 0, voice.data(), block);
        midi.clear();
        const std::uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
        const std::uint8_t junk[] = {0x90, 0xFF, 0x80};
        for (int i = 0; i < 10000; ++i)
        {
            const int at = (int) ((std::int64_t) i * block / 10000);
            switch (i % 8)
            {
                case 0:
                    midi.addEvent (noteOn (40 + i % 40, i % 16).data(), 3, at);
                    break;
                case 1:
                    midi.addEvent (noteOff (40 + (i * 7) % 40, i % 16).data(), 3, at);
                    break;
                case 2:
                    midi.addEvent (bend ((i * 131) % 16384, i % 16).data(), 3, at);
                    break;
                case 3:
                    midi.addEvent (controller (i % 128, i % 100, i % 16).data(), 3, at);
                    break;
                case 4:
                    midi.addEvent (sysex, (int) sizeof (sysex), at);
                    break;
                case 5:
                    midi.addEvent (junk, (int) sizeof (junk), at);
                    break;
                case 6:
                    midi.addEvent (juce::MidiMessage::programChange (1 + i % 16, i % 128), at);
                    break;
                default:
                    midi.addEvent (controller (6, i % 128, i % 16).data(), 3, at);
                    break;
            }
        }
        AllocationGuard guard;
        p.processBlock (buffer, midi);
        EXPECT_EQ (guard.count(), 0u) << "pass " << pass;
        for (int i = 0; i < block; ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
    }
}

// Bad input breaks nothing: notes outside 0-127, note-offs without note-ons, SysEx, events stamped
// outside the block or out of order, a bend on every sample. The output stays finite, and once every
// note is off the scale corrects as usual.
TEST (MidiTargets, BadInputBreaksNothing)
{
    const auto voice = TestSignals::harmonicTone (200.0, kRate, (int) (1.0 * kRate));
    RecordingProcessor p;
    setPlain (p, TuneParameters::midiTargets, 1.0f);
    p.prepareToPlay (kRate, 256);
    p.analyses.reserve (20000);

    std::vector<Event> events;
    events.push_back ({100, {0x90, 0x80, 100}}); // note 128
    events.push_back ({200, {0x80, 61, 0}});     // off without on
    events.push_back ({300, {0xF0, 1, 2, 3}});   // SysEx cut short
    events.push_back ({400, {0x90, 60}});        // note-on cut short
    events.push_back ({500, noteOn (57)});
    events.push_back ({600, {62, 100}}); // running status: note 62 on
    for (std::int64_t i = 1000; i < 20000; ++i)
        events.push_back ({i, bend ((int) (i * 977 % 16384))});
    events.push_back ({20000, controller (123, 0)}); // all notes off
    const auto out = renderMono (p, voice, 256, events);
    for (const float x : out)
        ASSERT_TRUE (std::isfinite (x));
    ASSERT_FALSE (p.analyses.empty());
    EXPECT_FALSE (p.analyses.back().followsNote);

    // Events a host stamped outside the block or out of order apply where the block has got to.
    juce::AudioBuffer<float> buffer (1, 256);
    buffer.clear();
    juce::MidiBuffer midi;
    const auto on = noteOn (64);
    midi.addEvent (on.data(), 3, 10000);
    midi.addEvent (on.data(), 3, -5);
    p.processBlock (buffer, midi);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (buffer.getSample (0, i)));
}

// With MIDI Targets off and no MIDI, the output is bit for bit what it was before MIDI in existed; MIDI
// arriving while it is off, and MIDI Targets on with no note held, change nothing either.
TEST (MidiTargets, UnusedTheOutputIsBitIdenticalToBefore)
{
    const auto voice = TestSignals::sungVoice (kRate, 3.0);
    // The processor before MIDI in (commit fed0a29), this same digest of sungVoice (44.1 kHz, 3 s), in
    // blocks of 512 and of 100 alike.
    const std::uint64_t recorded = 0x246827919279925dull;

    std::vector<Event> notes;
    for (int i = 0; i < 40; ++i)
        notes.push_back ({3000 * i + 17 * i, i % 2 == 0 ? noteOn (50 + i) : noteOff (50 + i - 1)});
    const std::vector<Event> noNotes = {
        {1000, bend (10240)}, {5000, controller (7, 100)}, {9000, {0xC0, 3}}, {12000, {0xF0, 1, 0xF7}}};

    struct Case
    {
        std::string name;
        bool targetsOn;
        std::vector<Event> events;
        int blockSize;
    };
    const std::vector<Case> table = {
        {"off, no MIDI", false, {}, 512},
        {"off, no MIDI, blocks of 100", false, {}, 100},
        {"off, notes arriving", false, notes, 512},
        {"on, no MIDI", true, {}, 512},
        {"on, MIDI without notes", true, noNotes, 100},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.name);
        TuneProcessor p;
        setPlain (p, TuneParameters::midiTargets, c.targetsOn ? 1.0f : 0.0f);
        p.prepareToPlay (kRate, c.blockSize);
        Fnv1aDigest digest;
        digest.add (renderMono (p, voice, c.blockSize, c.events));
        EXPECT_EQ (digest.value, recorded) << std::hex << "0x" << digest.value << "ull";
    }
}

// A state saved before MIDI Targets existed loads with it off, whatever it was.
TEST (MidiTargets, OlderStatesLoadItOff)
{
    TuneProcessor p;
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    xml->removeChildElement (xml->getChildByAttribute ("id", TuneParameters::midiTargets), true);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    setPlain (p, TuneParameters::midiTargets, 1.0f);
    p.setStateInformation (older.getData(), (int) older.getSize());
    EXPECT_EQ (p.apvts.getRawParameterValue (TuneParameters::midiTargets)->load(), 0.0f);
}
