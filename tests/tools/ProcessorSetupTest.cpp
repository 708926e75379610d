/*
 * Tests ProcessorSetup, which applies parsed render options, single --set assignments and saved
 * state files to a TuneProcessor. Parameters are read back in plain units through raw, and
 * allValues snapshots every ranged parameter. Comparing snapshots shows that a failed call changes
 * nothing and that a state file restores exactly what was saved. optionsFrom feeds an option line
 * through RenderCommandLine::parse with placeholder input and output names.
 */
#include "ProcessorSetup.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

using namespace RenderTestFiles;

namespace
{
// The value is in the parameter's own units (Hz for tuning, a pitch class for root), not
// normalised.
float raw (TuneProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Every parameter's plain value, in host order. */
std::vector<float> allValues (TuneProcessor& p)
{
    // Normalised values are converted back to plain ones; parameters that are not ranged are
    // skipped.
    std::vector<float> v;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            v.push_back (ranged->convertFrom0to1 (ranged->getValue()));
    return v;
}

RenderOptions optionsFrom (const juce::String& line)
{
    // The two positional files are appended because a render line needs them. Tokens split on
    // spaces, and double quotes keep a quoted path whole.
    auto parsed =
        RenderCommandLine::parse (juce::StringArray::fromTokens (line + " in.wav out.wav", " ", "\""));
    EXPECT_EQ (parsed.action, ParsedCommandLine::Action::render) << parsed.error;
    return parsed.options;
}
} // namespace

TEST (ProcessorSetup, MaqamSwitchesExactlyItsStepsAndLeavesBypassAndRoot)
{
    // The indices include both ends of the catalogue, 0 and 55.
    for (int index : {0, 5, 9, 17, 42, 55})
    {
        TuneProcessor p;
        // A bypass and a root are set first, so the test can show that selectMaqam leaves both
        // alone.
        ASSERT_TRUE (ProcessorSetup::apply (p, optionsFrom ("--set b4=1 --set root=G")).wasOk());
        ProcessorSetup::selectMaqam (p, index);

        const auto pattern = stepPattern (kMaqamat[(size_t) index]);
        EXPECT_EQ (raw (p, TuneParameters::maqam), (float) index);
        for (int k = 0; k < kNumSteps; ++k)
        {
            // A degree is on exactly when the entry's step pattern has it, and every step the
            // pattern lacks is switched off.
            EXPECT_EQ (raw (p, TuneParameters::degreeId (k)), pattern[(size_t) k] ? 1.0f : 0.0f)
                << index << " s" << k;
            EXPECT_EQ (raw (p, TuneParameters::bypassId (k)), k == 4 ? 1.0f : 0.0f) << index << " b" << k;
        }
        // G stays 7.
        EXPECT_EQ (raw (p, TuneParameters::root), 7.0f);
    }
}

TEST (ProcessorSetup, OptionsReachTheParametersInTheirOwnUnits)
{
    TuneProcessor p;
    ASSERT_TRUE (
        ProcessorSetup::apply (p, optionsFrom ("--root A# --tuning 442 --amount 75 --speed 40 --vibrato 20 "
                                               "--mix 60 --natural 35 --low-latency"))
            .wasOk());
    // A# is 10.
    EXPECT_EQ (raw (p, TuneParameters::root), 10.0f);
    EXPECT_NEAR (raw (p, TuneParameters::tuning), 442.0f, 0.05f);
    EXPECT_NEAR (raw (p, TuneParameters::amount), 75.0f, 0.05f);
    EXPECT_NEAR (raw (p, TuneParameters::speed), 40.0f, 0.5f);
    EXPECT_NEAR (raw (p, TuneParameters::vibrato), 20.0f, 0.05f);
    EXPECT_NEAR (raw (p, TuneParameters::mix), 60.0f, 0.05f);
    EXPECT_NEAR (raw (p, TuneParameters::natural), 35.0f, 0.05f);
    EXPECT_EQ (raw (p, TuneParameters::lowLatency), 1.0f);
    // The tonic follows both options: A# is one semitone above the 442 Hz reference, 442 *
    // 2^(1/12), about 468.3 Hz.
    EXPECT_NEAR (p.currentTonicHz(), 442.0 * std::pow (2.0, 1.0 / 12.0), 1e-3);
}

TEST (ProcessorSetup, SetTakesEachKindOfParameter)
{
    struct Case
    {
        const char* id;
        const char* text;
        float expected;
    };
    // Covers boolean words, note names with sharps and flats, a plain pitch-class number, a maqam
    // by name or by index, and fractional or negative numbers.
    const Case cases[] = {
        {"s0", "1", 1.0f},        {"s23", "on", 1.0f},       {"s2", "off", 0.0f},
        {"b7", "true", 1.0f},     {"roothf", "1", 1.0f},     {"lowlat", "false", 0.0f},
        {"root", "F#", 6.0f},     {"root", "Bb", 10.0f},     {"root", "11", 11.0f},
        {"maqam", "Kurd", 29.0f}, {"maqam", "3", 3.0f},      {"formant", "-12", -12.0f},
        {"formant", "7.5", 7.5f}, {"tuning", "415", 415.0f}, {"amount", "0", 0.0f},
    };
    for (const auto& c : cases)
    {
        TuneProcessor p;
        ASSERT_TRUE (ProcessorSetup::setParameter (p, c.id, c.text).wasOk()) << c.id << "=" << c.text;
        EXPECT_NEAR (raw (p, c.id), c.expected, 0.01f) << c.id << "=" << c.text;
    }
}

TEST (ProcessorSetup, SetRejectsUnknownIdsAndValuesOutsideTheParameter)
{
    // Each case is out of range or malformed: step ids past 23 or below 0, booleans other than the
    // accepted words, root 12 or H, maqam 56 or a misspelled name, tuning just past 466, formant
    // 13, a negative amount, an empty value or a huge one.
    const std::pair<const char*, const char*> cases[] = {
        {"s24", "1"},      {"b-1", "1"},       {"volume", "3"}, {"s3", "2"},        {"s3", "yes"},
        {"root", "12"},    {"root", "H"},      {"maqam", "56"}, {"maqam", "Raast"}, {"tuning", "466.1"},
        {"formant", "13"}, {"amount", "-0.1"}, {"speed", ""},   {"mix", "1e9"},
    };
    for (const auto& [id, text] : cases)
    {
        TuneProcessor p;
        const auto before = allValues (p);
        const auto r = ProcessorSetup::setParameter (p, id, text);
        EXPECT_TRUE (r.failed()) << id << "=" << text;
        EXPECT_TRUE (r.getErrorMessage().contains (id)) << r.getErrorMessage();
        // Beyond failing, the call must leave every parameter as it was.
        EXPECT_EQ (allValues (p), before) << id << "=" << text;
    }
}

TEST (ProcessorSetup, StateFileEqualsTheOptionsItWasSavedWith)
{
    ScratchFolder folder;
    // Options and --set assignments are mixed, so the saved state covers both kinds.
    const juce::String line =
        "--maqam Hijaz --root D --tuning 443.5 --amount 70 --speed 55 --vibrato 12 --mix 80 "
        "--low-latency --set b3=1 --set s5=1 --set formant=3";

    // Save the state of a processor set up by options, as the app's "Save current state..." does.
    TuneProcessor saved;
    ASSERT_TRUE (ProcessorSetup::apply (saved, optionsFrom (line)).wasOk());
    juce::MemoryBlock blob;
    // This blob is what the state file holds.
    saved.getStateInformation (blob);
    const auto stateFile = folder.file ("take.state");
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));

    TuneProcessor loaded;
    ASSERT_TRUE (
        ProcessorSetup::apply (loaded, optionsFrom ("--state " + stateFile.getFullPathName())).wasOk());
    EXPECT_EQ (allValues (loaded), allValues (saved));

    // The plain XML inside the blob is accepted too.
    const auto xmlFile = folder.file ("take.xml");
    // The state tree is written as bare XML, not wrapped in the binary blob.
    ASSERT_TRUE (xmlFile.replaceWithText (saved.apvts.copyState().toXmlString()));
    TuneProcessor fromXml;
    ASSERT_TRUE (
        ProcessorSetup::apply (fromXml, optionsFrom ("--state " + xmlFile.getFullPathName())).wasOk());
    EXPECT_EQ (allValues (fromXml), allValues (saved));

    // And the audio is the same, sample for sample.
    const auto input = folder.file ("in.wav");
    ASSERT_TRUE (write (input, {TestSignals::sungVoice (44100.0, 1.5)}, 44100.0));
    const auto viaOptions = folder.file ("options.wav"), viaState = folder.file ("state.wav");
    // The same line is rendered directly through run, with -q added, and compared against a render
    // loaded from the state file.
    auto args = juce::StringArray::fromTokens (line, " ", "\"");
    args.addArray ({"-q", input.getFullPathName(), viaOptions.getFullPathName()});
    ASSERT_EQ (run (args).status, 0);
    ASSERT_EQ (
        run ({"--state", stateFile.getFullPathName(), input.getFullPathName(), viaState.getFullPathName()})
            .status,
        0);
    const auto a = read (viaOptions), b = read (viaState);
    ASSERT_EQ (a.length(), b.length());
    // Every channel must match sample for sample, not merely in length.
    EXPECT_TRUE (a.channels == b.channels);
}

TEST (ProcessorSetup, OptionsOverrideTheStateFile)
{
    ScratchFolder folder;
    TuneProcessor saved;
    // The saved state holds root C (0) and bypass 1.
    ASSERT_TRUE (ProcessorSetup::apply (saved, optionsFrom ("--amount 20 --root C --set b1=1")).wasOk());
    juce::MemoryBlock blob;
    saved.getStateInformation (blob);
    const auto stateFile = folder.file ("s.state");
    ASSERT_TRUE (stateFile.replaceWithData (blob.getData(), blob.getSize()));

    TuneProcessor p;
    // --amount given after --state wins. Root and bypass, which the options leave alone, keep
    // their values from the state.
    ASSERT_TRUE (
        ProcessorSetup::apply (p, optionsFrom ("--state " + stateFile.getFullPathName() + " --amount 90"))
            .wasOk());
    EXPECT_NEAR (raw (p, TuneParameters::amount), 90.0f, 0.05f);
    EXPECT_EQ (raw (p, TuneParameters::root), 0.0f);
    EXPECT_EQ (raw (p, TuneParameters::bypassId (1)), 1.0f);
}

TEST (ProcessorSetup, RejectsStateFilesThatAreNotAState)
{
    ScratchFolder folder;
    const auto junk = folder.file ("junk.state");
    ASSERT_TRUE (junk.replaceWithText ("this is not a saved state"));
    const auto empty = folder.file ("empty.state");
    ASSERT_TRUE (empty.create());

    // The regression inputs of state restore: once they hung the tool, read past the heap or were taken.
    std::vector<juce::File> files{junk, empty, folder.file ("missing.state")};
    // Fixture inputs are read from MIRVANE_STATE_FIXTURE_DIR.
    for (const char* name :
         {"hang-malformed-text.bin", "hang-malformed-text-92.bin", "hang-second-declaration.bin",
          "invalid-utf8-attribute.bin", "junk-root-and-children.bin"})
        files.push_back (juce::File (MIRVANE_STATE_FIXTURE_DIR).getChildFile (name));

    for (const auto& f : files)
    {
        TuneProcessor p;
        const auto before = allValues (p);
        const auto r = ProcessorSetup::loadStateFile (p, f);
        EXPECT_TRUE (r.failed()) << f.getFileName();
        // The error names the file, so a user can tell which argument was refused.
        EXPECT_TRUE (r.getErrorMessage().contains (f.getFileName())) << r.getErrorMessage();
        // A refused state leaves every parameter untouched.
        EXPECT_EQ (allValues (p), before);
    }
}
