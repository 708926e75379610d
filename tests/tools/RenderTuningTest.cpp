/*
 * Checks that the renderer, given --maqam, --scl and --offset, moves sung notes onto the chosen
 * pitches and that its pitch CSV reports those same pitches as targets. It also checks that a bad
 * scale file or offset stops the run with status 2. Each test writes a synthetic take into a
 * scratch folder, runs the command in-process and reads the output back. threeNotes and noteCents
 * share one timing layout: 0.1 s of silence, then each 0.6 s note followed by 0.1 s more, so note
 * i starts at 0.1 + 0.7 i seconds.
 */
#include "PitchMeasure.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>

// --scl and --offset: the renderer lands a voice on offset pitches, and its CSV reports against them.

using namespace RenderTestFiles;

namespace
{
// D below A4 is seven semitones down from 440 Hz, about 293.66 Hz, and every cents value in these
// tests is measured above it.
const double kTonicD = 440.0 * std::exp2 (-7.0 / 12.0);

/** Three steady notes, each held 0.6 s with 0.1 s of silence around it. */
std::vector<float> threeNotes (const double (&cents)[3])
{
    std::vector<float> x;
    for (const double c : cents)
    {
        x.insert (x.end(), (size_t) (0.1 * fs), 0.0f);
        const auto note =
            TestSignals::harmonicTone (kTonicD * std::exp2 (c / 1200.0), fs, (int) (0.6 * fs), 10);
        x.insert (x.end(), note.begin(), note.end());
    }
    x.insert (x.end(), (size_t) (0.1 * fs), 0.0f);
    return x;
}

/** Pitch of note i (of threeNotes) in cents above the tonic, over its settled middle. */
double noteCents (const std::vector<float>& x, int i, double expectedCents)
{
    const double hz = kTonicD * std::exp2 (expectedCents / 1200.0);
    // Skips the first 0.25 s of note i and measures the next 0.3 s, ending 0.05 s before the note
    // does; for i = 1 the window runs from 1.05 to 1.35 s, and the note ends at 1.4 s.
    const auto start = (size_t) ((0.1 + 0.7 * i + 0.25) * fs);
    // The peak search spans 0.8 to 1.25 times the expected frequency, about 386 cents either side,
    // so a note found far from its target still measures instead of vanishing.
    return PitchMeasure::cents (PitchMeasure::peakHz (x, start, (size_t) (0.3 * fs), fs, 0.8 * hz, 1.25 * hz),
                                kTonicD);
}
} // namespace

TEST (RenderTuning, SclAndOffsetsMoveTheTargets)
{
    ScratchFolder folder;
    const auto in = folder.file ("in.wav"), out = folder.file ("out.wav"), csv = folder.file ("p.csv");
    const auto scl = folder.file ("rast.scl");
    // Rast with a neutral third at 340 cents and a pure fifth (701.955 cents).
    ASSERT_TRUE (
        scl.replaceWithText ("! test\nRast, low third\n 7\n 9/8\n 340.0\n 4/3\n 3/2\n 27/16\n 16/9\n 2/1\n"));
    // The sung pitches sit off every target, so each case must pull them: 365 cents goes to 350
    // under Rast, or to 340 with the scl file.
    const double sung[3] = {365.0, 680.0, 530.0};
    ASSERT_TRUE (write (in, {threeNotes (sung)}, fs));

    struct Case
    {
        juce::StringArray options;
        double expected[3]; ///< cents above D where each note must land
    };
    // In the second case, offset 7=-10 moves step 7 (350 cents) to 340, and 10=+20.5 moves step 10
    // (500) to 520.5. With the scl file, the fourth note lands on 4/3 (498.045). In the last case
    // the fifth must land on 687.7, which is 700 minus 12.3, not 701.955 minus 12.3.
    const Case cases[] = {
        {{"--maqam", "Rast"}, {350.0, 700.0, 500.0}},
        {{"--maqam", "Rast", "--offset", "7=-10", "--offset", "10=+20.5"}, {340.0, 700.0, 520.5}},
        {{"--scl", scl.getFullPathName()}, {340.0, 701.955, 498.045}},
        {{"--maqam", "Bayati", "--scl", scl.getFullPathName(), "--offset", "14=-12.3"},
         {340.0, 687.7, 498.045}},
    };
    for (const auto& c : cases)
    {
        juce::StringArray args{"-q", "--root", "D", "--speed", "100", "--pitch-csv", csv.getFullPathName()};
        args.addArray (c.options);
        args.addArray ({in.getFullPathName(), out.getFullPathName()});
        const auto r = run (args);
        ASSERT_EQ (r.status, 0) << args.joinIntoString (" ") << ": " << r.err;

        const auto output = read (out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR (noteCents (output.channels[0], i, c.expected[i]), c.expected[i], 3.0)
                << args.joinIntoString (" ") << ", note " << i;

        // Every voiced row in a held note reports the offset pitch as its target (0.1-cent resolution).
        juce::StringArray lines;
        lines.addLines (csv.loadFileAsString().trimEnd());
        int checked = 0;
        for (int row = 1; row < lines.size(); ++row)
        {
            juce::StringArray cells;
            cells.addTokens (lines[row], ",", "");
            const double t = cells[0].getDoubleValue();
            // Maps a CSV time onto the same note layout: t = 1.2 s gives floor(1.1 / 0.7) = note
            // 1, 0.4 s into it.
            const int note = (int) std::floor ((t - 0.1) / 0.7);
            const double into = t - 0.1 - 0.7 * note;
            // Keeps only rows whose second column is "1" and that fall 0.15 to 0.55 s into one of
            // the three notes, away from each onset and release.
            if (cells[1] != "1" || note < 0 || note > 2 || into < 0.15 || into > 0.55)
                continue;
            // The fourth column is read as the target in Hz and turned into cents above D; the
            // 0.06-cent tolerance sits inside the file's 0.1-cent resolution.
            const double targetCents = 1200.0 * std::log2 (cells[3].getDoubleValue() / kTonicD);
            EXPECT_NEAR (targetCents, c.expected[note], 0.06)
                << args.joinIntoString (" ") << ": " << lines[row];
            ++checked;
        }
        // More than 30 rows must pass the filter, so the loop cannot succeed by skipping every
        // row.
        EXPECT_GT (checked, 30) << args.joinIntoString (" ");
    }
}

TEST (RenderTuning, BadSclOrOffsetExitsWithTwoAndNamesIt)
{
    ScratchFolder folder;
    const auto in = folder.file ("in.wav"), out = folder.file ("out.wav");
    const double sung[3] = {300.0, 400.0, 500.0};
    ASSERT_TRUE (write (in, {threeNotes (sung)}, fs));
    // The output is filled in advance so that every failing case must leave it untouched: a
    // rejected run may not replace an earlier result.
    ASSERT_TRUE (out.replaceWithText ("previous result"));
    const auto bad = folder.file ("bad.scl");
    ASSERT_TRUE (bad.replaceWithText ("Bad\n 2\n 350.0\n 3/1\n"));

    struct Case
    {
        juce::StringArray args;
        const char* messagePart;
    };
    // The limits tested are steps 0 to 23 and cents -50 to 50; a file that does not exist must be
    // reported as "cannot read".
    const Case cases[] = {
        {{"--offset", "24=5"}, "--offset step 24 is out of range (0 to 23)"},
        {{"--offset", "3=60"}, "--offset cents 60 is out of range (-50 to 50)"},
        {{"--offset", "3=nan"}, "--offset cents needs a number, not \"nan\""},
        {{"--offset", "3"}, "--offset needs STEP=CENTS, not \"3\""},
        {{"--offset", "=3"}, "--offset needs STEP=CENTS"},
        {{"--scl", bad.getFullPathName()},
         "line 4: the last pitch, \"3/1\" (1901.955 cents), must be the octave 2/1"},
        {{"--scl", folder.file ("none.scl").getFullPathName()}, "cannot read"},
    };
    for (const auto& c : cases)
    {
        auto args = c.args;
        args.addArray ({"-q", in.getFullPathName(), out.getFullPathName()});
        const auto r = run (args);
        EXPECT_EQ (r.status, 2) << args.joinIntoString (" ");
        EXPECT_NE (r.err.find (c.messagePart), std::string::npos)
            << args.joinIntoString (" ") << ": " << r.err;
        EXPECT_EQ (out.loadFileAsString(), "previous result");
    }
}
