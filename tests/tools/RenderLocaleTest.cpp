/*
 * Renders one input under the C locale and then under each comma-decimal locale in kCommaLocales,
 * and compares the audio bytes, the pitch CSV and the summary. Every number-bearing source carries
 * a fractional value: a saved state, an .scl with a decimal cents line, and options like --tuning
 * 441.5. A second test gives the renderer control characters in an option value and in a file
 * name, and expects them printed escaped.
 */
#include "RenderTestFiles.h"
#include "ScopedLocale.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

// The renderer under a comma-decimal locale (a user's shell in Germany or Turkey): every number it
// reads (options, --state, --scl) and writes (the pitch CSV, the summary) is the same as in the C
// locale, so the same run gives the same bytes.

using namespace RenderTestFiles;

namespace
{
// One run's status and printed text, plus the bytes of its audio and CSV, so that runs under
// different locales can be compared whole.
struct LocaleRenderOutputs
{
    RenderTestFiles::Run run;
    juce::MemoryBlock audio;
    juce::String csv;
};

LocaleRenderOutputs renderInLocale (const ScratchFolder& folder, const juce::String& tag)
{
    // The tag keeps each locale's output files apart from the reference's.
    const auto out = folder.file ("out-" + tag + ".wav"), csv = folder.file ("pitch-" + tag + ".csv");
    LocaleRenderOutputs o;
    // Every option value has a fractional part, so reading a decimal point the locale's way would
    // change the render.
    o.run = RenderTestFiles::run ({"--state", folder.file ("offsets.state").getFullPathName(), "--scl",
                                   folder.file ("rast.scl").getFullPathName(), "--offset", "7=-12.5",
                                   "--tuning", "441.5", "--amount", "87.5", "--set", "vibrato=12.5",
                                   "--pitch-csv", csv.getFullPathName(),
                                   folder.file ("in.wav").getFullPathName(), out.getFullPathName()});
    out.loadFileAsData (o.audio);
    o.csv = csv.loadFileAsString();
    return o;
}
} // namespace

TEST (RenderLocale, CommaLocalesRenderTheSameBytes)
{
    ScratchFolder folder;
    ASSERT_TRUE (write (folder.file ("in.wav"), {TestSignals::harmonicTone (300.0, fs, (int) fs, 8)}, fs));
    ASSERT_TRUE (folder.file ("rast.scl")
                     .replaceWithText ("Rast\n 7\n 9/8\n 340.5\n 4/3\n 3/2\n 27/16\n 16/9\n 2/1\n"));
    {
        // The state is produced by the processor itself, with a fractional step offset and a mix
        // of 62.5, so --state's numbers take part in the comparison too.
        TuneProcessor p;
        StepOffsets::Set offsets{};
        offsets[3] = -20.5f;
        p.stepOffsets.store (offsets);
        auto* mix = p.apvts.getParameter ("mix");
        mix->setValueNotifyingHost (mix->convertTo0to1 (62.5f));
        juce::MemoryBlock state;
        p.getStateInformation (state);
        ASSERT_TRUE (folder.file ("offsets.state").replaceWithData (state.getData(), state.getSize()));
    }

    const auto reference = renderInLocale (folder, "c");
    ASSERT_EQ (reference.run.status, 0) << reference.run.err;
    // The reference CSV must hold a decimal point, so matching it proves comma locales also write
    // points.
    ASSERT_TRUE (reference.csv.contains ("."));

    for (const char* name : kCommaLocales)
    {
        ScopedLocale locale (name);
        ASSERT_TRUE (locale.active) << name << " is not installed: scripts/setup.sh generates it";
        const auto before = ScopedLocale::current();
        const auto o = renderInLocale (folder, name);
        // The run must leave the process locale as it found it.
        EXPECT_EQ (ScopedLocale::current(), before);
        ASSERT_EQ (o.run.status, 0) << name << ": " << o.run.err;
        // Summaries are compared from their first colon onward, which leaves out the file name
        // that differs by tag.
        EXPECT_EQ (o.run.out.substr (o.run.out.find (':')),
                   reference.run.out.substr (reference.run.out.find (':')))
            << name;
        EXPECT_EQ (o.csv, reference.csv) << name;
        EXPECT_TRUE (o.audio == reference.audio) << name;
    }
}

// Control characters in an argument or a file name reach the terminal escaped: a sequence that would
// retitle and clear it shows as text.
TEST (RenderMessages, ControlCharactersAreShownEscaped)
{
    ScratchFolder folder;
    ASSERT_TRUE (write (folder.file ("in.wav"), {TestSignals::sine (300.0, fs, 4410)}, fs));
    // An escape sequence used both as an option value and inside an output file name.
    const juce::String escape = "\x1b]0;owned\x07\x1b[2J";
    const auto badTuning =
        RenderTestFiles::run ({"--tuning", escape, folder.file ("in.wav").getFullPathName(),
                               folder.file ("out.wav").getFullPathName()});
    EXPECT_EQ (badTuning.status, 2);
    // The bytes must appear as \x escapes, with no raw escape byte anywhere in standard error.
    EXPECT_NE (badTuning.err.find ("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << badTuning.err;
    EXPECT_EQ (badTuning.err.find ('\x1b'), std::string::npos);

    const auto named = RenderTestFiles::run (
        {folder.file ("in.wav").getFullPathName(), folder.file ("out" + escape + ".wav").getFullPathName()});
    // Such a name is still a valid OUTPUT, but the summary naming it must not carry the raw byte.
    ASSERT_EQ (named.status, 0) << named.err;
    EXPECT_EQ (named.out.find ('\x1b'), std::string::npos) << named.out;
}
