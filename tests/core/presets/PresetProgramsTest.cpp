/*
 * Tests for how presets are reached as host programs and MIDI program changes, run against a fresh
 * TuneProcessor whose user-preset library points at a temporary folder. The fixture reads
 * parameters, step masks and whole state, and writes user preset files. Program changes go in
 * through processBlock. recallHandedOver then does the recall that the message thread's timer
 * would do, and the tests check parameters, offsets, undo history and refusal counts. Other tests
 * cover the program list order, renaming, an LV2 instance, recalls requested from another thread,
 * allocation on the audio thread, the bank arithmetic of ProgramSelect and the cleaning of preset
 * names.
 */
#include "../PlainParameters.h"
#include "AllocationGuard.h"
#include "core/Maqamat.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"
#include "core/undo/UndoSteps.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

// Presets as the host and a MIDI controller reach them: program n recalls preset n as one undo step,
// a user preset brings back its steps and offsets, a file that is not a preset changes nothing.

namespace
{
// Each test gets its own folder and processor, so no user preset or undo history leaks from one
// test to the next.
struct Presets : ::testing::Test
{
    // Only the unique path of the temporary file is used: SetUp makes a directory at that path and
    // TearDown removes it recursively.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    std::unique_ptr<TuneProcessor> processor;

    void SetUp() override
    {
        folder.createDirectory();
        processor = std::make_unique<TuneProcessor>();
        processor->presets.library.setFolder (folder);
    }
    void TearDown() override
    {
        // The processor is destroyed before its preset folder is deleted.
        processor.reset();
        folder.deleteRecursively();
    }

    TuneProcessor& p() { return *processor; }
    // Reads the raw atomic value, which is in the parameter's plain range (for example 442 for
    // tuning), not a normalised one.
    float plain (const juce::String& id) { return p().apvts.getRawParameterValue (id)->load(); }

    // A snapshot keyed by parameter id, so one equality check compares every parameter at once
    // after an undo, a redo or a recall.
    std::map<juce::String, float> parameters()
    {
        std::map<juce::String, float> values;
        for (const auto& id : p().parameterIds())
            values[id] = plain (id);
        return values;
    }

    // Turns the stored masks into a StepPattern, so it compares directly with stepPattern of a
    // catalogue maqam.
    StepPattern steps()
    {
        const auto masks = StepMasks::read (p().apvts);
        StepPattern on{};
        for (int k = 0; k < kNumSteps; ++k)
            on[(size_t) k] = masks.isOn (k);
        return on;
    }

    /** A state far from every factory preset: Bayati on G, custom amount, A4 at 442, two offsets. */
    void setSomethingElse()
    {
        // Closing the step before and after makes these changes one separate transaction, and
        // clearing the history leaves nothing to undo. The tests that count undo steps rely on
        // this.
        UndoSteps::closeStep (p().apvts);
        setPlain (p(), TuneParameters::maqam, (float) maqamIndexOf ("Bayati"));
        const auto bayati = stepPattern (kMaqamat[(size_t) maqamIndexOf ("Bayati")]);
        for (int k = 0; k < kNumSteps; ++k)
            setPlain (p(), TuneParameters::degreeId (k), bayati[(size_t) k] ? 1.0f : 0.0f);
        setPlain (p(), TuneParameters::root, 7.0f);
        setPlain (p(), TuneParameters::amount, 30.0f);
        setPlain (p(), TuneParameters::tuning, 442.0f);
        // The bypass on step 5 and the two offsets differ from the factory presets, which reset
        // them (the Hijaz test expects a bypass of 0 and all offsets zero).
        setPlain (p(), TuneParameters::bypassId (5), 1.0f);
        StepOffsets::Set offsets{};
        offsets[3] = -12.5f;
        offsets[14] = 7.0f;
        p().stepOffsets.store (offsets);
        UndoSteps::closeStep (p().apvts);
        p().undoManager.clearUndoHistory();
    }

    // Comparing these blocks byte for byte checks the whole saved state, offsets included, not
    // just the parameters.
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        p().getStateInformation (block);
        return block;
    }

    juce::File userPreset (const juce::String& name, const std::string& text)
    {
        auto file = folder.getChildFile (name + PresetFile::extension);
        file.replaceWithData (text.data(), text.size());
        file.create(); // an empty text deletes the file
        // Rescanning gives the new file an index before a caller asks indexOf for it.
        p().presets.library.rescan();
        return file;
    }

    // Returns -1 for an unknown name, so callers assert that the result is not negative before
    // using it.
    int factoryIndex (const char* nameEn)
    {
        const auto& list = FactoryPresets::list();
        for (size_t i = 0; i < list.size(); ++i)
            if (juce::String (list[i].nameEn) == nameEn)
                return (int) i;
        return -1;
    }
};

// Bank MSB (CC 0) at sample 0, bank LSB (CC 32) at 1, then the program at 2, so the bank is set
// before the program change that uses it. The channel is JUCE's 1-based channel.
juce::MidiBuffer programChange (int channel, int bankMsb, int bankLsb, int program)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 0, bankMsb), 0);
    midi.addEvent (juce::MidiMessage::controllerEvent (channel, 32, bankLsb), 1);
    midi.addEvent (juce::MidiMessage::programChange (channel, program), 2);
    return midi;
}
} // namespace

TEST_F (Presets, AProgramChangeRecallsItsPresetAsOneUndoStep)
{
    setSomethingElse();
    const auto before = parameters();
    const auto offsetsBefore = p().stepOffsets.load();

    const int hijaz = factoryIndex ("Hijaz on D");
    ASSERT_GE (hijaz, 0);
    p().prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> audio (2, 256);
    audio.clear();
    auto midi = programChange (1, 0, 0, hijaz);
    p().processBlock (audio, midi);
    EXPECT_EQ ((int) plain (TuneParameters::amount), 30) << "nothing is recalled on the audio thread";

    p().presets.recallHandedOver(); // what the message thread's timer does
    EXPECT_EQ ((int) plain (TuneParameters::maqam), maqamIndexOf ("Hijaz"));
    EXPECT_EQ (steps(), stepPattern (kMaqamat[(size_t) maqamIndexOf ("Hijaz")]));
    EXPECT_EQ ((int) plain (TuneParameters::root), 2) << "D";
    EXPECT_FLOAT_EQ (plain (TuneParameters::amount), 100.0f);
    EXPECT_FLOAT_EQ (plain (TuneParameters::tuning), 440.0f);
    EXPECT_FLOAT_EQ (plain (TuneParameters::bypassId (5)), 0.0f);
    EXPECT_TRUE (StepOffsets::allZero (p().stepOffsets.load()));
    EXPECT_EQ (p().getCurrentProgram(), hijaz);

    // The history was cleared in setSomethingElse, so a single undo that restores both parameters
    // and offsets, with nothing left to undo afterwards, shows the recall was one transaction.
    ASSERT_TRUE (p().undoManager.undo());
    EXPECT_EQ (parameters(), before) << "one undo brings every parameter back";
    EXPECT_EQ (p().stepOffsets.load(), offsetsBefore) << "and the offsets with them";
    EXPECT_FALSE (p().undoManager.canUndo()) << "the recall was one step";

    ASSERT_TRUE (p().undoManager.redo());
    EXPECT_EQ ((int) plain (TuneParameters::maqam), maqamIndexOf ("Hijaz"));
    EXPECT_TRUE (StepOffsets::allZero (p().stepOffsets.load()));
    p().releaseResources();
}

TEST_F (Presets, ASavedPresetRecalledRestoresStepsOffsetsAndParameters)
{
    setSomethingElse();
    const auto saved = parameters();
    const auto savedOffsets = p().stepOffsets.load();
    // Set before saving and cleared before the recall, so the recall can be checked to leave it
    // false.
    p().graphShown.store (true);
    ASSERT_EQ (p().presets.library.save ("Bayati on G, 442", PresetFile::text (p()), false),
               PresetLibrary::Problem::none);
    const auto file = folder.getChildFile (juce::String ("Bayati on G, 442") + PresetFile::extension);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.loadFileAsString().contains ("<PARAMS")) << "the file is the state's XML, as text";

    // Recalling another preset first moves the state away, so the later recall has something to
    // restore.
    ASSERT_EQ (p().presets.recall (factoryIndex ("Rast on C")), ::PresetPrograms::Recall::done);
    ASSERT_NE (parameters(), saved);
    p().graphShown.store (false);

    const int index = p().presets.library.indexOf (file);
    // The folder holds only this file, so its index is the first one after the factory presets.
    ASSERT_EQ (index, (int) FactoryPresets::list().size()) << "the user's presets follow the factory's";
    ASSERT_EQ (p().presets.recall (index), ::PresetPrograms::Recall::done);
    EXPECT_EQ (parameters(), saved);
    EXPECT_EQ (p().stepOffsets.load(), savedOffsets);
    EXPECT_FALSE (p().graphShown.load()) << "a preset is a sound, not a view";
}

TEST_F (Presets, AFileThatIsNotAPresetChangesNothing)
{
    setSomethingElse();
    const auto before = state();
    // Each entry is written as a user preset and recalled in turn. The saved state must stay
    // byte-identical and no undo step may appear.
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"text", "Bayati on G, sung low"},
        {"another XML document", "<?xml version=\"1.0\"?><SCALE><STEP index=\"1\"/></SCALE>"},
        {"a preset cut short", PresetFile::text (p()).substr (0, 200)},
        {"a Scala file", "! rast.scl\nRast\n 2\n 350.0\n 2/1\n"},
        {"binary", std::string ("VC2!\xff\xff\xff\x7f", 8)},
    };
    for (const auto& [what, bytes] : files)
    {
        const auto file = userPreset (what, bytes);
        const int index = p().presets.library.indexOf (file);
        ASSERT_GE (index, 0) << what;
        EXPECT_EQ (p().presets.recall (index), ::PresetPrograms::Recall::notAPreset) << what;
        EXPECT_EQ (state(), before) << what;
        EXPECT_FALSE (p().undoManager.canUndo()) << what << ": no undo step either";
        // Deleting the file keeps the next entry from sharing the list with it.
        file.deleteFile();
    }
    // An index past every factory and user preset is refused as noSuchPreset rather than read.
    EXPECT_EQ (p().presets.recall (100000), ::PresetPrograms::Recall::noSuchPreset);
    EXPECT_EQ (state(), before);
}

// A program change reaches a preset through the audio thread's slot; one whose file is corrupt, has gone, or
// that names no preset changes nothing, leaves no undo step, and is counted with its reason for the editor.
TEST_F (Presets, AProgramChangeToABadPresetChangesNothingAndIsCounted)
{
    // The corrupt file keeps only the first 120 characters of a valid preset. The other file is
    // valid but is deleted after the rescan, so its index stays listed with no file behind it.
    const auto corrupt = userPreset ("a corrupt one", PresetFile::text (p()).substr (0, 120));
    const auto gone = userPreset ("b gone", PresetFile::text (p()));
    const int corruptIndex = p().presets.library.indexOf (corrupt),
              goneIndex = p().presets.library.indexOf (gone);
    ASSERT_GE (corruptIndex, 0);
    ASSERT_GE (goneIndex, 0);
    gone.deleteFile(); // after the list was read: the entry is still there
    setSomethingElse();
    const auto before = state();
    p().prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> audio (2, 256);

    const struct
    {
        const char* what;
        int bank, program;
        ::PresetPrograms::Recall why;
    } cases[] = {
        {"corrupt", 0, corruptIndex, ::PresetPrograms::Recall::notAPreset},
        {"gone", 0, goneIndex, ::PresetPrograms::Recall::fileGone},
        {"no preset has the number", 3, 17, ::PresetPrograms::Recall::noSuchPreset},
    };
    // Counting starts from whatever has already been refused, and each bad case must add exactly
    // one. The recorded index is bank * 128 + program, so bank 3, program 17 gives 401.
    std::uint32_t counted = p().presets.refusalCount();
    for (const auto& c : cases)
    {
        audio.clear();
        auto midi = programChange (1, c.bank, 0, c.program);
        p().processBlock (audio, midi);
        p().presets.recallHandedOver();
        EXPECT_EQ (state(), before) << c.what;
        EXPECT_FALSE (p().undoManager.canUndo()) << c.what;
        EXPECT_EQ (p().presets.refusalCount(), ++counted) << c.what;
        EXPECT_EQ (p().presets.lastRefusal().index, c.bank * 128 + c.program) << c.what;
        EXPECT_EQ (p().presets.lastRefusal().why, c.why) << c.what;
    }
    // A good one afterwards is recalled, and counts nothing.
    auto midi = programChange (1, 0, 0, factoryIndex ("Hijaz on D"));
    // The good program change goes through the same audio-thread slot and hand-over, and must
    // leave the refusal count as it was.
    p().processBlock (audio, midi);
    p().presets.recallHandedOver();
    EXPECT_EQ ((int) plain (TuneParameters::maqam), maqamIndexOf ("Hijaz"));
    EXPECT_EQ (p().presets.refusalCount(), counted);
    p().releaseResources();
}

TEST_F (Presets, TheProgramListIsTheFactoryPresetsThenTheUsersByName)
{
    const auto& factory = FactoryPresets::list();
    for (const auto& preset : factory)
        EXPECT_GE (maqamIndexOf (preset.maqamEn), 0) << preset.nameEn << ": a catalogue entry";

    userPreset ("zarif", PresetFile::text (p()));
    userPreset ("Aria 10", PresetFile::text (p()));
    userPreset ("Aria 9", PresetFile::text (p()));
    // The text file lacks the preset extension, so the list grows by three, not four.
    folder.getChildFile ("notes.txt").replaceWithText ("not listed");

    const int n = (int) factory.size();
    ASSERT_EQ (p().getNumPrograms(), n + 3);
    juce::StringArray names;
    for (int i = 0; i < p().getNumPrograms(); ++i)
    {
        names.add (p().getProgramName (i));
        EXPECT_TRUE (names[i].isNotEmpty()) << "program " << i;
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ (names[i], juce::String (factory[(size_t) i].nameEn));
    // Digits compare by value, so "Aria 9" comes before "Aria 10".
    EXPECT_EQ (names[n], "Aria 9");
    EXPECT_EQ (names[n + 1], "Aria 10");
    EXPECT_EQ (names[n + 2], "zarif");

    // Renaming a user program renames its file. Renaming a factory program is ignored.
    p().changeProgramName (n + 2, "Zarif, slow");
    EXPECT_EQ (p().getProgramName (n + 2), "Zarif, slow");
    EXPECT_TRUE (folder.getChildFile (juce::String ("Zarif, slow") + PresetFile::extension).existsAsFile());
    p().changeProgramName (0, "Mine now");
    EXPECT_EQ (p().getProgramName (0), juce::String (factory[0].nameEn)) << "factory names stay";
}

TEST_F (Presets, AnLv2PluginListsTheFactoryPresetsItsBundleNames)
{
    userPreset ("mine", PresetFile::text (p()));
    // The wrapper type applies to the next processor constructed, so it is reset right after,
    // keeping every later processor unaffected. The LV2 instance lists only factory presets, while
    // the other instance also lists "mine".
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    TuneProcessor lv2;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    lv2.presets.library.setFolder (folder);
    EXPECT_EQ (lv2.getNumPrograms(), (int) FactoryPresets::list().size());
    EXPECT_EQ (p().getNumPrograms(), (int) FactoryPresets::list().size() + 1);
}

TEST_F (Presets, SetCurrentProgramFromAnotherThreadIsRecalledOnTheMessageThread)
{
    setSomethingElse();
    const int natural = factoryIndex ("Natural");
    // A request from a thread other than the message thread is only handed over. recallHandedOver
    // applies it.
    std::thread host ([&] { p().setCurrentProgram (natural); });
    host.join();
    EXPECT_FLOAT_EQ (plain (TuneParameters::natural), 0.0f) << "not on the host's thread";
    p().presets.recallHandedOver();
    EXPECT_FLOAT_EQ (plain (TuneParameters::natural), 100.0f);
    EXPECT_EQ (p().getCurrentProgram(), natural);

    p().setCurrentProgram (factoryIndex ("Hard correction")); // the message thread: at once
    EXPECT_FLOAT_EQ (plain (TuneParameters::speed), 100.0f);
}

TEST_F (Presets, ProgramChangesNeverAllocateOnTheAudioThread)
{
    p().prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> audio (2, 512);
    audio.clear();
    juce::MidiBuffer midi;
    // The events cycle through bank MSB, bank LSB and program changes on all 16 channels, spread
    // over the block's 512 positions.
    midi.ensureSize (10000 * 4);
    for (int i = 0; i < 10000; ++i)
    {
        const auto channel = 1 + i % 16;
        const auto event = i % 3 == 0   ? juce::MidiMessage::controllerEvent (channel, 0, i % 128)
                           : i % 3 == 1 ? juce::MidiMessage::controllerEvent (channel, 32, (i / 3) % 128)
                                        : juce::MidiMessage::programChange (channel, i % 128);
        midi.addEvent (event, i % 512);
    }
    p().processBlock (audio, midi); // the first block may settle the engine
    // The guard counts only the second block, after the first has settled the engine.
    AllocationGuard guard;
    p().processBlock (audio, midi);
    EXPECT_EQ (guard.count(), 0u);
    p().releaseResources();
}

// The MSB chooses the bank when it is non-zero, otherwise the LSB does. So MSB 3, program 5 gives
// 389; LSB 7, program 127 gives 1023; and MSB 127, program 127 gives 16383, the highest index.
TEST (ProgramSelect, BankSelectPicksAmong128By128)
{
    struct Case
    {
        const char* what;
        int msb, lsb, program, expected;
    };
    const Case cases[] = {
        {"bank 0", 0, 0, 5, 5},
        {"MSB only", 3, 0, 5, 3 * 128 + 5},
        {"LSB only (the MSB left at 0)", 0, 7, 127, 7 * 128 + 127},
        {"both: the MSB counts", 2, 9, 0, 2 * 128},
        {"the last preset", 127, 0, 127, 128 * 128 - 1},
    };
    for (const auto& c : cases)
    {
        ProgramSelect select;
        for (const auto& message : {juce::MidiMessage::controllerEvent (4, 0, c.msb),
                                    juce::MidiMessage::controllerEvent (4, 32, c.lsb),
                                    juce::MidiMessage::programChange (4, c.program)})
            select.handleMidi (message.getRawData(), message.getRawDataSize());
        EXPECT_EQ (select.take(), c.expected) << c.what;
        // take hands the request over once and then reports -1 until the next program change.
        EXPECT_EQ (select.take(), -1) << c.what << ": taken once";
    }

    ProgramSelect select;
    const auto bank = juce::MidiMessage::controllerEvent (1, 0, 2);
    select.handleMidi (bank.getRawData(), bank.getRawDataSize());
    // The bank was set on channel 1 only, and the note-on is ignored. The last program change, on
    // channel 1, wins with that channel's bank: 2 * 128 + 4 = 260.
    for (const auto& other :
         {juce::MidiMessage::programChange (2, 4), juce::MidiMessage::noteOn (1, 60, 0.5f),
          juce::MidiMessage::programChange (1, 4)})
        select.handleMidi (other.getRawData(), other.getRawDataSize());
    EXPECT_EQ (select.take(), 2 * 128 + 4) << "banks are per channel; the last request wins";
    // A program-change status byte without its program number yields no request.
    const std::uint8_t truncated[] = {0xc0};
    select.handleMidi (truncated, 1);
    EXPECT_EQ (select.take(), -1);
}

TEST (PresetNames, AreCleanedToWhatAFileNameCanCarry)
{
    // Cleaning trims spaces, drops path and reserved characters, leading dots and control
    // characters, and keeps non-Latin letters. A name made only of slashes becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"  Bayati slow  ", "Bayati slow"},
        {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"..hidden", "hidden"},
        {"tab\there", "tabhere"},
        {"///", ""},
        {"بياتي على الدوكاه", "بياتي على الدوكاه"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (PresetLibrary::cleanName (juce::String::fromUTF8 (name)),
                   juce::String::fromUTF8 (expected))
            << name;
    // Long names are cut to 80 characters.
    EXPECT_EQ (PresetLibrary::cleanName (juce::String::repeatedString ("x", 200)).length(), 80);
}
