/*
 * Tests the Scala scale path. Scala::parse turns file text into a description and a list of
 * pitches with their line numbers. Scala::place maps those pitches onto the 24 steps of a 50-cent
 * grid, with a 0.1-cent offset per step. TuningActions applies a placement to a TuneProcessor's
 * step parameters and offsets, or writes them back out as text. The helpers below reduce a
 * placement or a processor to comparable values, so each case can state in one string or one
 * comparison what should land and what must stay untouched.
 */
#include "core/tuning/ScalaScale.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/tuning/TuningActions.h"
#include "core/tuning/TuningLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <random>

// Reading, placing and writing Scala scale files.

namespace
{
using Code = Scala::Error::Code;

/** Steps that are on, with their offsets: "0 4:+3.9 7 ..." (offset shown when not 0). */
std::string describe (const Scala::Placement& p)
{
    // Builds one item per switched-on step, each ending in a space, so that for example step 4
    // with offset 3.9 gives "4:+3.9 "; an empty placement gives "".
    std::string s;
    for (int k = 0; k < 24; ++k)
    {
        if (!p.on[k])
            continue;
        char item[32];
        // Only an offset of exactly 0 is shown bare; "%+.1f" always prints the sign, so a negative
        // offset reads as "10:-2.0".
        if (p.offsetCents[k] != 0.0f)
            std::snprintf (item, sizeof item, "%d:%+.1f ", k, p.offsetCents[k]);
        else
            std::snprintf (item, sizeof item, "%d ", k);
        s += item;
    }
    // Removes the final separator; the guard is needed because pop_back on an empty string is
    // undefined.
    if (!s.empty())
        s.pop_back();
    return s;
}

// Runs place only on a successful parse; a parse refusal is copied into a PlaceResult, so the
// tests read refusals from both stages through the same fields.
Scala::PlaceResult parseAndPlace (const std::string& text)
{
    const auto parsed = Scala::parse (text);
    if (!parsed.ok)
    {
        Scala::PlaceResult refused;
        refused.error = parsed.error;
        return refused;
    }
    return Scala::place (parsed.scale);
}

// Snapshot of a processor's step switches and offset set, compared as a whole so a test can assert
// that nothing at all changed.
struct ProcessorSteps
{
    bool on[24] = {};
    StepOffsets::Set offsets{};

    explicit ProcessorSteps (const TuneProcessor& p)
    {
        for (int k = 0; k < 24; ++k)
            on[k] = p.apvts.getRawParameterValue (TuneParameters::degreeId (k))->load() > 0.5f;
        offsets = p.stepOffsets.load();
    }
    bool operator== (const ProcessorSteps& o) const
    {
        return std::equal (on, on + 24, o.on) && offsets == o.offsets;
    }
};

void setStep (TuneProcessor& p, int k, bool on)
{
    auto* param = p.apvts.getParameter (TuneParameters::degreeId (k));
    param->setValueNotifyingHost (on ? 1.0f : 0.0f);
}
} // namespace

// Good files in every pitch form land on the expected steps and offsets.
TEST (ScalaScale, GoodFilesLandOnTheirSteps)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* steps;
    };
    // Each expected string uses the describe format, for example 9/8 is about 203.9 cents, so it
    // lands on step 4 (200) with +3.9, and 4/3 (498.0) lands on step 10 with -2.0.
    const Case cases[] = {
        {"ratios and cents, comments and labels",
         "! rast.scl\n!\nRast with pure fifths\n 7\n!\n 9/8\n 350.0 neutral third\n 4/3\n 3/2 fifth\n 27/16\n"
         " 16/9\n 2/1\n",
         "0 4:+3.9 7 10:-2.0 14:+2.0 18:+5.9 20:-3.9"},
        {"CR LF lines, tabs, a whole number as the period, an empty description",
         "!\r\n\r\n2\r\n\t340.0\t\r\n2\r\n", "0 7:-10.0"},
        {"1/1 alone (the period only)", "Octave\n1\n2/1\n", "0"},
        {"a period within 0.01 cent of 1200", "x\n2\n600.\n1199.995\n", "0 12"},
        {"a taken step moves to the nearer free neighbour", "x\n3\n130.0\n140.0\n2/1\n", "0 2:+40.0 3:-20.0"},
        {"a pitch near the octave goes below it, 1/1 keeps step 0", "x\n2\n1180.0\n2/1\n", "0 23:+30.0"},
        {"offsets keep 0.1-cent resolution", "x\n2\n339.96\n2/1\n", "0 7:-10.0"},
        {"leading zeros and big exact ratios", "x\n2\n0003/002\n2/1\n", "0 14:+2.0"},
    };
    for (const auto& c : cases)
    {
        // In the taken-step case, 130 cents goes to step 3 (150, -20); 140 also wants step 3, so
        // it moves to step 2 (100, +40).
        const auto result = parseAndPlace (c.text);
        ASSERT_TRUE (result.ok) << c.what << ": " << result.error.message();
        EXPECT_EQ (describe (result.placement), c.steps) << c.what;
    }
}

// Every refusal names what it found and where.
TEST (ScalaScale, BadFilesAreRefusedNamingLineAndValue)
{
    struct Case
    {
        std::string text;
        Code code;
        int line;
        const char* value;
        const char* inMessage;
    };
    // Each case gives the expected code, the 1-based line (0 when the refusal concerns the whole
    // file), the quoted value and a fragment of the message; for tooLarge the value is the whole
    // size in bytes, 12 header bytes plus maxFileBytes.
    const Case cases[] = {
        {"", Code::empty, 0, "", "empty"},
        {"! only a comment\n", Code::empty, 0, "", "empty"},
        {"Rast\n", Code::noCount, 1, "", "no note count"},
        {"Rast\n seven\n", Code::badCount, 2, "seven", "line 2: the note count \"seven\""},
        {"Rast\n 0\n", Code::noNotes, 2, "0", "line 2"},
        {"Rast\n 25\n", Code::tooManyNotes, 2, "25", "line 2: 25 notes; at most 24"},
        {"Rast\n 99999999999\n", Code::tooManyNotes, 2, "99999999999", "at most 24"},
        {"Rast\n 3\n 100.0\n 2/1\n", Code::missingPitches, 2, "3", "says 3 notes but the file has 2"},
        {"Rast\n 1\n 2/1\n 3/1\n", Code::extraPitch, 4, "3/1", "line 4"},
        {"Rast\n 2\n abc\n 2/1\n", Code::badPitch, 3, "abc", "line 3: \"abc\" is not a pitch"},
        {"Rast\n 2\n 350,0\n 2/1\n", Code::badPitch, 3, "350,0", "line 3"},
        {"Rast\n 2\n nan.0\n 2/1\n", Code::badPitch, 3, "nan.0", "line 3"},
        {"Rast\n 2\n 3/2/1\n 2/1\n", Code::badPitch, 3, "3/2/1", "line 3"},
        {"Rast\n 2\n 3/0\n 2/1\n", Code::zeroRatio, 3, "3/0", "line 3: the ratio \"3/0\""},
        {"Rast\n 2\n 0/5\n 2/1\n", Code::zeroRatio, 3, "0/5", "line 3"},
        {"Rast\n 2\n -3/2\n 2/1\n", Code::negativePitch, 3, "-3/2", "negative"},
        {"Rast\n 2\n -50.0\n 2/1\n", Code::negativePitch, 3, "-50.0", "negative"},
        {"Rast\n 2\n 1000000000000000000000/1\n 2/1\n", Code::hugeNumber, 3, "1000000000000000000000/1",
         "too large"},
        {"Rast\n 2\n 99999999999999999999999.0\n 2/1\n", Code::hugeNumber, 3, "99999999999999999999999.0",
         "too large"},
        {"Rast\n 2\n 5/2\n 2/1\n", Code::outOfRange, 3, "5/2", "(1586.314 cents) is not between 1/1 and 2/1"},
        {"Rast\n 2\n 1250.0\n 2/1\n", Code::outOfRange, 3, "1250.0", "line 3"},
        {"Rast\n 2\n 0.0\n 2/1\n", Code::outOfRange, 3, "0.0", "line 3"},
        {"Rast\n 3\n 300.0\n 200.0\n 2/1\n", Code::notAscending, 4, "200.0", "(300.0, line 3)"},
        {"Rast\n 3\n 300.0\n 300.0\n 2/1\n", Code::notAscending, 4, "300.0", "line 4"},
        {"Rast\n 3\n 2/1\n 3/1\n", Code::outOfRange, 3, "2/1", "line 3: the pitch \"2/1\" (1200.000 cents)"},
        {"Rast\n 2\n 300.0\n 3/1\n", Code::wrongPeriod, 4, "3/1", "must be the octave 2/1"},
        {"Rast\n 1\n 1200.02\n", Code::wrongPeriod, 3, "1200.02", "line 3"},
        {"Rast\n 2\n 300.0\n 1199.9\n", Code::wrongPeriod, 4, "1199.9", "line 4"},
        {"Tight\n 5\n 140.0\n 145.0\n 150.0\n 160.0\n 2/1\n", Code::collision, 6, "160.0",
         "taken by 140.0 (line 3)"},
        {"Unison\n 3\n 10.0\n 20.0\n 2/1\n", Code::collision, 4, "20.0", "taken by 1/1"},
        {std::string ("Big\n 1\n 2/1\n") + std::string (Scala::maxFileBytes, '!'), Code::tooLarge, 0, "65548",
         "65548 bytes"},
    };
    for (const auto& c : cases)
    {
        const auto result = parseAndPlace (c.text);
        ASSERT_FALSE (result.ok) << c.text;
        EXPECT_EQ (result.error.code, c.code) << c.text << " -> " << result.error.message();
        EXPECT_EQ (result.error.line, c.line) << c.text;
        EXPECT_EQ (result.error.value, c.value) << c.text;
        // The message is matched by fragment, so wording around it can change without breaking the
        // test.
        EXPECT_NE (result.error.message().find (c.inMessage), std::string::npos)
            << c.text << " -> " << result.error.message();
    }
}

// A refused import, whatever the reason (a 100 MB file included), changes neither steps nor offsets.
TEST (ScalaScale, ARefusedImportChangesNothing)
{
    // A non-default step and offset make any partial change by a refused import visible in the
    // comparison at the end.
    TuneProcessor p;
    setStep (p, 5, true);
    p.stepOffsets.storeOne (5, 12.5);
    const ProcessorSteps before (p);

    // createTempFile supplies a unique name, which is then made into a directory holding the test
    // files.
    const auto folder = juce::File::createTempFile ("scl");
    folder.createDirectory();
    const auto huge = folder.getChildFile ("huge.scl");
    {
        std::ofstream out (huge.getFullPathName().toStdString(), std::ios::binary);
        out << "Huge\n 1\n 2/1\n";
        // Seeking past the end and writing one byte makes the file exactly 100 MiB long, the
        // 104857600 expected as the refusal's value.
        out.seekp (100 * 1024 * 1024 - 1);
        out.put ('\n');
    }
    const auto error = TuningActions::importFile (p, huge);
    EXPECT_EQ (error.code, Code::tooLarge);
    EXPECT_EQ (error.value, "104857600");
    EXPECT_EQ (TuningActions::importFile (p, folder.getChildFile ("missing.scl")).code, Code::unreadable);
    // The last line, 3/2, is taken as the period, which must be 2/1.
    EXPECT_EQ (TuningActions::importText (p, "x\n 2\n 300.0\n 3/2\n").code, Code::wrongPeriod);
    // 10 and 20 cents both want step 0, which 1/1 holds, so the second finds no free neighbour.
    EXPECT_EQ (TuningActions::importText (p, "x\n 4\n 10.0\n 20.0\n 300.0\n 2/1\n").code, Code::collision);
    EXPECT_TRUE (ProcessorSteps (p) == before);
    folder.deleteRecursively();
}

// An import switches on exactly the file's steps and sets every offset; root, tuning and bypasses stay.
TEST (ScalaScale, ImportSetsExactlyTheFilesStepsAndOffsets)
{
    // A bypass set to 1 and an offset on a step the file does not use show that an import clears
    // offsets it does not set but leaves bypasses alone.
    TuneProcessor p;
    p.apvts.getParameter (TuneParameters::bypassId (3))->setValueNotifyingHost (1.0f);
    p.stepOffsets.storeOne (20, -7.0);
    const float rootBefore = p.apvts.getRawParameterValue (TuneParameters::root)->load();

    ASSERT_EQ (TuningActions::importText (p, "Rast\n 4\n 9/8\n 340.0\n 3/2\n 2/1\n").code, Code::none);
    const ProcessorSteps after (p);
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ (after.on[k], k == 0 || k == 4 || k == 7 || k == 14) << k;
    // 9/8 gives step 4 +3.9, 340 gives step 7 -10.0, 3/2 (702.0 cents) gives step 14 +2.0; the old
    // -7 on step 20 must come back as 0.
    StepOffsets::Set expected{};
    expected[4] = 3.9f;
    expected[7] = -10.0f;
    expected[14] = 2.0f;
    EXPECT_EQ (after.offsets, expected);
    EXPECT_EQ (p.apvts.getRawParameterValue (TuneParameters::bypassId (3))->load(), 1.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue (TuneParameters::root)->load(), rootBefore);
}

// Export then import gives back the same steps and offsets, for random sets with and without step 0, with
// offsets anywhere in -50..+50 (so pitches of neighbouring steps may even cross).
TEST (ScalaScale, ExportThenImportGivesBackTheSameSteps)
{
    // A fixed seed makes every run test the same 300 sets.
    std::mt19937 rng (53);
    int tried = 0;
    for (int round = 0; round < 300; ++round)
    {
        TuneProcessor source;
        StepOffsets::Set offsets{};
        std::map<long, int> pitches; // tenths of a cent -> step, to skip sets with two equal pitches
        bool clash = false;
        for (int k = 0; k < 24; ++k)
        {
            // Step 0 is off in every third round, covering exports where 1/1 is not step 0; other
            // steps are on with odds of about one in three.
            const bool on = k == 0 ? round % 3 != 0 : rng() % 3 == 0;
            setStep (source, k, on);
            // rng() % 1001 - 500 spans -500..500 tenths, so offsets cover -50.0..+50.0 cents.
            offsets[(size_t) k] = (float) ((int) (rng() % 1001) - 500) / 10.0f;
            if (on)
            {
                // The pitch in tenths of a cent; checking 12000 either way treats pitches an
                // octave apart as equal too.
                const long tenths = std::lround ((50.0 * k + offsets[(size_t) k]) * 10.0);
                clash = clash || pitches.count (tenths) || pitches.count (tenths - 12000) ||
                        pitches.count (tenths + 12000);
                pitches[tenths] = k;
            }
        }
        if (clash)
            continue;
        ++tried;
        source.stepOffsets.store (offsets);
        const auto text = TuningActions::exportText (source);

        TuneProcessor copy;
        const auto error = TuningActions::importText (copy, text);
        ASSERT_EQ (error.code, Code::none) << error.message() << "\n" << text;
        const ProcessorSteps a (source), b (copy);
        for (int k = 0; k < 24; ++k)
        {
            EXPECT_EQ (a.on[k], b.on[k]) << k << "\n" << text;
            // Offsets are compared only on steps that are on, within 0.001 cent.
            if (a.on[k])
                EXPECT_NEAR (a.offsets[(size_t) k], b.offsets[(size_t) k], 0.001) << k << "\n" << text;
        }
    }
    // Requires most rounds to be clash-free, so the loop cannot pass by skipping nearly every set.
    EXPECT_GT (tried, 200);
}

// The exported text says what it holds: the maqam and root, and where 1/1 is when step 0 is off.
TEST (ScalaScale, ExportNamesTheMaqamAndTheRoot)
{
    TuneProcessor p; // the default: Sikah on E, step 0 off
    const auto text = TuningActions::exportText (p);
    EXPECT_NE (text.find ("\nMaqam Sikah on E, 24-step grid with cent offsets\n"), std::string::npos) << text;
    EXPECT_NE (text.find ("! 1/1 = step 2 +0.00000\n"), std::string::npos) << text;
    const auto parsed = Scala::parse (text);
    ASSERT_TRUE (parsed.ok);
    // Step 2 is at 100 cents and the next step that is on, step 6, at 300, so the first pitch
    // above 1/1 is 200 cents.
    EXPECT_NEAR (parsed.scale.pitches.front().cents, 200.0, 1e-9); // step 6 above step 2
}

// The presets are what their text says, and every library entry imports.
TEST (ScalaScale, PresetsAreTheirMathematicalDefinitions)
{
    for (const auto& entry : TuningLibrary::presets())
    {
        const auto placed = parseAndPlace (entry.text);
        ASSERT_TRUE (placed.ok) << entry.idName << ": " << placed.error.message();
        for (int k = 0; k < 24; ++k)
        {
            EXPECT_TRUE (placed.placement.on[k]);
            // The grid preset is 50k cents; the others round each step to the nearest 53rd of an
            // octave, for example k = 5 gives 53 * 5 / 24 = 11.04, so 11 * 1200 / 53 = 249.06
            // cents; 0.05 allows for 0.1-cent offsets.
            const double exact =
                entry.idName == "grid" ? 50.0 * k : std::round (53.0 * k / 24.0) * 1200.0 / 53.0;
            EXPECT_NEAR (50.0 * k + placed.placement.offsetCents[k], exact, 0.05) << entry.idName << " " << k;
        }
    }
    EXPECT_TRUE (TuningLibrary::folder().getFullPathName().endsWith ("/Mirvane/Tunings"));
}

// Lines may end in LF, CR LF or a CR alone, and a byte-order mark may open the file: each reads as
// the plain file does (a BOM once made the first comment the description; CR-only files read as empty).
TEST (ScalaScale, AnyLineEndAndAByteOrderMarkReadAsThePlainFile)
{
    const std::string plain = "! rast.scl\n!\nRast, low third\n 3\n 340.0 step 7\n 3/2\n 2/1\n";
    for (const char* lineEnd : {"\n", "\r\n", "\r"})
        for (const char* start : {"", "\xEF\xBB\xBF"})
        {
            // Each variant replaces every LF of the plain text with the chosen line end,
            // optionally after the UTF-8 byte-order mark.
            std::string text = start;
            for (const char c : plain)
                text += c == '\n' ? std::string (lineEnd) : std::string (1, c);
            // Labels any failure with the line end and BOM variant it came from.
            SCOPED_TRACE (std::string (lineEnd == std::string ("\r") ? "CR"
                                       : lineEnd[0] == '\r'          ? "CR LF"
                                                                     : "LF") +
                          (*start != 0 ? " with BOM" : ""));
            const auto parsed = Scala::parse (text);
            ASSERT_TRUE (parsed.ok) << parsed.error.message();
            EXPECT_EQ (parsed.scale.description, "Rast, low third");
            ASSERT_EQ (parsed.scale.pitches.size(), 3u);
            EXPECT_EQ (parsed.scale.pitches[0].stepLabel, 7);
            EXPECT_EQ (parsed.scale.pitches[2].line, 7);
        }
}

// Text quoted from a file in a refusal never reaches a terminal or the editor raw: control
// characters (here a sequence that retitles and clears a terminal) and bytes that are not UTF-8 are
// escaped; printable text, Arabic included, stays as it is.
TEST (ScalaScale, RefusalsQuoteTheFileEscaped)
{
    struct Case
    {
        std::string text;
        const char* shown;
    };
    const Case cases[] = {
        {"Rast\n 2\n \x1b]0;owned\x07\x1b[2J\n 2/1\n", "\"\\x1B]0;owned\\x07\\x1B[2J\""},
        {"Rast\n 2\n 35\xff.0\n 2/1\n", "\"35\\xFF.0\""},
        {"Rast\n 2\n \xe2\x80\xae"
         "0.053\n 2/1\n",
         "\"\\u202E0.053\""},
        {"Rast\n 2\n \xc2\x9b"
         "2J\n 2/1\n",
         "\"\\u009B2J\""},
        {"Rast\n \x1b[31m\n", "\"\\x1B[31m\""},
        {"Rast\n 2\n \xd8\xb1\xd8\xa7\xd8\xb3\xd8\xaa\n 2/1\n", "\"\xd8\xb1\xd8\xa7\xd8\xb3\xd8\xaa\""},
    };
    for (const auto& c : cases)
    {
        const auto message = Scala::parse (c.text).error.message();
        EXPECT_NE (message.find (c.shown), std::string::npos) << message;
        // Besides the expected quoting, none of these raw bytes may appear anywhere in the
        // message.
        for (const char raw : {'\x1b', '\x07', '\xff'})
            EXPECT_EQ (message.find (raw), std::string::npos) << message;
    }
}
