/*
 * Tests the renderer's command-line parsing and its maqam lookup. parseLine splits a line on
 * spaces (double quotes group a token) and hands it to RenderCommandLine::parse, whose action is
 * render, fail or showHelp, with the options filled in or an error message. The tests cover both
 * spellings of each option, which values are left unset, where ranges end, what each failure
 * message names and what the help text lists. MaqamLookup::find maps an index, an English name or
 * an Arabic name to a maqam index, and nearestNames offers at most three close names for a
 * misspelling.
 */
#include "RenderOptions.h"
#include "MaqamLookup.h"
#include "core/Maqamat.h"

#include <gtest/gtest.h>

namespace
{
ParsedCommandLine parseLine (const juce::String& line)
{
    return RenderCommandLine::parse (juce::StringArray::fromTokens (line, " ", "\""));
}
} // namespace

TEST (RenderOptions, ReadsEveryOptionInBothSpellings)
{
    // Options are given both as "--name value" and as "--name=value", and flags are mixed with
    // them, so both spellings are checked in one line.
    const auto p =
        parseLine ("--maqam Bayati --root=Eb --tuning 442.5 --amount 80 --speed=0 --vibrato 100 --mix 50 "
                   "--natural=75 --natural-live --low-latency --set s3=1 --set b2=on --state s.bin --block "
                   "64 --keep-latency --bits 24 "
                   "--pitch-csv p.csv --plot=p.png --plot-size 800x400 -q in.wav out.flac");
    ASSERT_EQ (p.action, ParsedCommandLine::Action::render) << p.error;
    const auto& o = p.options;
    EXPECT_EQ (o.inputPath, "in.wav");
    EXPECT_EQ (o.outputPath, "out.flac");
    // Bayati is maqam 9 and Eb is read as D#, root 3, so roots count semitones up from C.
    EXPECT_EQ (o.maqamIndex, 9);
    EXPECT_EQ (o.rootIndex, 3); // Eb is D#
    EXPECT_FLOAT_EQ (*o.tuningHz, 442.5f);
    EXPECT_FLOAT_EQ (*o.amount, 80.0f);
    EXPECT_FLOAT_EQ (*o.speed, 0.0f);
    EXPECT_FLOAT_EQ (*o.vibrato, 100.0f);
    EXPECT_FLOAT_EQ (*o.mix, 50.0f);
    EXPECT_FLOAT_EQ (*o.natural, 75.0f);
    EXPECT_TRUE (o.naturalLive);
    EXPECT_TRUE (o.lowLatency);
    // Each --set is kept in the order given, so the second is b2=on.
    ASSERT_EQ (o.settings.size(), 2u);
    EXPECT_EQ (o.settings[1].id, "b2");
    EXPECT_EQ (o.settings[1].value, "on");
    EXPECT_EQ (o.statePath, "s.bin");
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_TRUE (o.keepLatency);
    EXPECT_EQ (o.bitsPerSample, 24);
    EXPECT_EQ (o.pitchCsvPath, "p.csv");
    EXPECT_EQ (o.plotPath, "p.png");
    EXPECT_EQ (o.plotWidth, 800);
    EXPECT_EQ (o.plotHeight, 400);
    EXPECT_TRUE (o.quiet);
}

TEST (RenderOptions, DefaultsLeaveTheProcessorsOwnValues)
{
    const auto p = parseLine ("a.wav b.wav");
    ASSERT_EQ (p.action, ParsedCommandLine::Action::render);
    // With no options every optional value is unset, so the processor keeps its own; the block
    // size is the only default filled in, 512.
    EXPECT_FALSE (p.options.maqamIndex || p.options.rootIndex || p.options.tuningHz || p.options.amount ||
                  p.options.speed || p.options.vibrato || p.options.mix || p.options.natural);
    EXPECT_EQ (p.options.blockSize, 512);
    EXPECT_FALSE (p.options.keepLatency);
    EXPECT_FALSE (p.options.naturalLive);
}

TEST (RenderOptions, DoubleDashEndsOptions)
{
    // After "--" every token is a path, even one that starts with a dash.
    const auto p = parseLine ("-q -- -in.wav -out.wav");
    ASSERT_EQ (p.action, ParsedCommandLine::Action::render) << p.error;
    EXPECT_EQ (p.options.inputPath, "-in.wav");
    EXPECT_EQ (p.options.outputPath, "-out.wav");
}

TEST (RenderOptions, RangesAreInclusiveAtBothEnds)
{
    // Each bound itself must still render: tuning 415 and 466, block 1 and 32768, plot width 320
    // to 8192, height 200 to 4096, maqam 0 to 55.
    for (const char* line : {"--tuning 415 a b", "--tuning 466 a b", "--amount 0 a b", "--mix 100 a b",
                             "--block 1 a b", "--block 32768 a b", "--plot-size 320x200 a b",
                             "--plot-size 8192x4096 a b", "--maqam 0 a b", "--maqam 55 a b"})
        EXPECT_EQ (parseLine (line).action, ParsedCommandLine::Action::render)
            << line << ": " << parseLine (line).error;
}

TEST (RenderOptions, RejectsWithAMessageNamingTheProblem)
{
    struct Case
    {
        const char* line;
        const char* messagePart;
    };
    // Each line must fail, and its message must contain the given part, so each check is shown to
    // give its own message.
    const Case cases[] = {
        {"--tuning 414.9 a b", "out of range (415 to 466)"},
        {"--tuning 467 a b", "out of range"},
        {"--amount -1 a b", "out of range (0 to 100)"},
        {"--speed 100.5 a b", "out of range"},
        {"--vibrato abc a b", "needs a number"},
        {"--natural 101 a b", "0 to 100"},
        {"--mix 5x a b", "needs a number"},
        {"--mix nan a b", "needs a number"},
        {"--block 0 a b", "out of range (1 to 32768)"},
        {"--block 12.5 a b", "whole number"},
        {"--bits 20 a b", "8, 16, 24 or 32"},
        {"--root H a b", "not a note name"},
        {"--maqam 56 a b", "unknown maqam"},
        {"--maqam Hijazz a b", "did you mean Hijaz"},
        {"--plot-size 800 a b", "WIDTHxHEIGHT"},
        {"--plot-size 100x400 a b", "width 100 is out of range"},
        {"--set s3 a b", "ID=VALUE"},
        {"--frobnicate a b", "unknown option --frobnicate"},
        {"--quiet=1 a b", "takes no value"},
        {"--natural-live=1 a b", "takes no value"},
        {"a b --amount", "--amount needs a value"},
        {"a.wav", "needs INPUT and OUTPUT"},
        {"a b c", "too many arguments"},
    };
    for (const auto& c : cases)
    {
        const auto p = parseLine (c.line);
        EXPECT_EQ (p.action, ParsedCommandLine::Action::fail) << c.line;
        EXPECT_TRUE (p.error.contains (c.messagePart)) << c.line << " gave: " << p.error;
    }
}

TEST (RenderOptions, HelpListsEveryOptionWithItsRange)
{
    // --help gives showHelp even after an invalid --maqam, so asking for help does not depend on
    // the rest of the line being valid.
    EXPECT_EQ (parseLine ("--maqam nonsense --help").action, ParsedCommandLine::Action::showHelp);
    const auto help = RenderCommandLine::helpText();
    // Each option must appear with its placeholder, and the ranges with the same bounds the parser
    // checks.
    for (const char* part : {"--maqam NAME|INDEX",
                             "0-55",
                             "--root NOTE",
                             "--tuning HZ",
                             "415 to 466",
                             "--amount P",
                             "--speed P",
                             "--vibrato P",
                             "--natural P",
                             "--natural-live",
                             "--mix P",
                             "0 to 100",
                             "--low-latency",
                             "--set ID=VALUE",
                             "s0..s23",
                             "b0..b23",
                             "--state FILE",
                             "--block N",
                             "1 to 32768",
                             "--keep-latency",
                             "--bits N",
                             "--pitch-csv FILE",
                             "--plot FILE.png",
                             "--plot-size WxH",
                             "-q",
                             "--help",
                             "--list-maqamat",
                             "Exit status"})
        EXPECT_TRUE (help.contains (part)) << "help lacks " << part;
}

TEST (MaqamLookup, FindsByPositionEnglishOrArabicName)
{
    struct Case
    {
        juce::String text;
        int index;
    };
    // Names match regardless of case, surrounding spaces and a hyphen for a space. "Sikah"
    // resolves to defaultMaqamIndex(), and Arabic names, including the entry's own nameAr, are
    // found as well.
    const Case cases[] = {
        {"0", 0},
        {"55", 55},
        {"Rast", 0},
        {"  bayati husseini ", 10},
        {"BAYATI-HUSSEINI", 10},
        {"Hijazkar Kurd", 22},
        {"Sikah", defaultMaqamIndex()},
        {juce::String::fromUTF8 ("صبا"), 17},
        {juce::String::fromUTF8 (kMaqamat[47].nameAr), 47},
        // The names the editor shows, without the family.
        {"husseini", 10},
        {"Suznak", 1},
        {juce::String::fromUTF8 ("هزام"), 43},
    };
    for (const auto& c : cases)
        EXPECT_EQ (MaqamLookup::find (c.text), c.index) << c.text;

    // An empty string, 56, a negative number, digits followed by letters, a prefix ("Bayat") and a
    // name with extra letters ("Rasts") all find nothing, so only whole names and whole in-range
    // numbers match.
    for (const char* bad : {"", "56", "-1", "007x", "Bayat", "Rasts"})
        EXPECT_FALSE (MaqamLookup::find (bad).has_value()) << bad;
}

TEST (MaqamLookup, SuggestsNearNamesAndNothingForNoise)
{
    struct Case
    {
        const char* text;
        const char* expectedFirst;
    };
    // Each misspelling must put the intended name first in a list of at most three.
    const Case cases[] = {
        {"Sabba", "Saba"},         {"Bayati Husaini", "Bayati Husseini"},
        {"nahawnd", "Nahawand"},   {"zamzam", "Saba Zamzam"},
        {"hijaz kar", "Hijazkar"},
    };
    for (const auto& c : cases)
    {
        const auto names = MaqamLookup::nearestNames (c.text);
        ASSERT_FALSE (names.isEmpty()) << c.text;
        EXPECT_EQ (names[0], c.expectedFirst) << c.text;
        EXPECT_LE (names.size(), 3);
    }
    EXPECT_TRUE (MaqamLookup::nearestNames ("xylophone quartet").isEmpty());
    // The second name is the first followed by a space and four letters, so the distance is five
    // insertions, counted in characters rather than UTF-8 bytes.
    EXPECT_EQ (
        MaqamLookup::editDistance (juce::String::fromUTF8 ("صبا"), juce::String::fromUTF8 ("صبا زمزم")), 5);
}
