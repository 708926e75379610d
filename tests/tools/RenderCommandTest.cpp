/*
 * Drives the render command end to end, mostly through RenderTestFiles::run, and checks its exit
 * status, what it prints to standard output and error, and which files it leaves in a scratch
 * folder. Takes gives each test a fresh folder of inputs: takes with different channel counts,
 * formats and bit depths, plus a three-channel file, a text file and an OUTPUT that already holds
 * a known string. Failure tests snapshot the folder's names and that string around every run.
 * Success tests read the result back and compare it with the input, or decode the pitch CSV and
 * the PNG plot. One test calls RenderCommand::run directly so it can choose whether standard error
 * counts as a terminal.
 */
#include "RenderTestFiles.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

using namespace RenderTestFiles;

namespace
{
/** A folder with a short mono take, a steady tone, a stereo take, a three-channel file, a text file and an
    OUTPUT that already exists (to prove that failures leave it alone). */
struct Takes
{
    Takes()
    {
        // The mono take lasts 0.5 s, which the summary test later expects to see printed as "0.50
        // s".
        EXPECT_TRUE (write (mono, {TestSignals::sungVoice (fs, 0.5)}, fs, 16));
        // One second of harmonic tone at 228 Hz; the plot test relies on it sitting 38 cents off
        // its target step, so the input and output lines separate.
        EXPECT_TRUE (write (tone, {TestSignals::harmonicTone (228.0, fs, (int) fs)}, fs, 16));
        // A 24-bit AIFF with a different sine on each channel, so the format test can check that
        // both the channel count and a depth other than 16 survive.
        EXPECT_TRUE (write (
            stereo, {TestSignals::sine (220.0, fs, 8000), TestSignals::sine (330.0, fs, 8000)}, fs, 24));
        // Three silent channels, kept only to be refused with "3 channels".
        EXPECT_TRUE (write (threeChannels,
                            {std::vector<float> (1000), std::vector<float> (1000), std::vector<float> (1000)},
                            fs));
        // Text, not audio, for both the "not an audio file" input case and the "not a saved
        // Mirvane state" case.
        EXPECT_TRUE (text.replaceWithText ("not audio"));
        // Every failing case checks that this string is still in place afterwards.
        EXPECT_TRUE (existing.replaceWithText ("previous result"));
    }

    juce::String path (const juce::File& f) const { return f.getFullPathName(); }

    // The folder is declared before the File members because members are initialised in
    // declaration order, and each File is built with folder.file.
    ScratchFolder folder;
    juce::File mono = folder.file ("take.wav"), tone = folder.file ("tone.wav"),
               stereo = folder.file ("stereo.aiff"), threeChannels = folder.file ("three.wav"),
               text = folder.file ("notes.txt"), existing = folder.file ("existing.wav");
};
} // namespace

TEST (RenderCommand, BadInputExitsWithTwoAndAClearMessageAndLeavesFilesAlone)
{
    Takes t;
    const auto in = t.path (t.mono), out = t.path (t.existing);
    // A symbolic link to the input, so naming it as OUTPUT must be caught as the same file even
    // though its path differs.
    ASSERT_TRUE (juce::File (in).createSymbolicLink (t.folder.file ("link.wav"), true));
    // The subfolder serves as a folder INPUT, a folder OUTPUT, and as the detour in
    // "sub/../take.wav", which resolves back to the input.
    ASSERT_TRUE (t.folder.file ("sub").createDirectory());

    struct Case
    {
        juce::StringArray args;
        const char* messagePart;
    };
    // Each case pairs arguments with a fragment its error message must contain: bad inputs,
    // outputs that alias INPUT by equal path, by ".." or by symbolic link, bad output folders and
    // extensions, and unknown or out-of-range option values.
    const std::vector<Case> cases = {
        {{t.path (t.folder.file ("missing.wav")), out}, "does not exist"},
        {{t.path (t.text), out}, "not an audio file"},
        {{t.path (t.folder.file ("sub")), out}, "is a folder"},
        {{t.path (t.threeChannels), out}, "3 channels"},
        {{in, in}, "same file as INPUT"},
        {{in, t.path (t.folder.file ("sub/../take.wav"))}, "same file as INPUT"},
        {{in, t.path (t.folder.file ("link.wav"))}, "same file as INPUT"},
        {{"--pitch-csv", in, in, out}, "--pitch-csv is the same file as INPUT"},
        {{"--plot", out, in, out}, "--plot is the same file as OUTPUT"},
        {{in, t.path (t.folder.file ("nowhere/out.wav"))}, "does not exist"},
        {{in, t.path (t.folder.file ("sub"))}, "is a folder"},
        {{in, t.path (t.folder.file ("out.mp3"))}, "names no format"},
        {{in, t.path (t.folder.file ("out"))}, "names no format"},
        {{"--maqam", "Bayyati", in, out}, "did you mean Bayati"},
        {{"--amount", "101", in, out}, "out of range"},
        {{"--tuning", "400", in, out}, "out of range (415 to 466)"},
        {{"--set", "s24=1", in, out}, "unknown parameter ID \"s24\""},
        {{"--set", "vibrato=200", in, out}, "out of range"},
        {{"--state", t.path (t.text), in, out}, "not a saved Mirvane state"},
        {{"--state", t.path (t.folder.file ("nope.state")), in, out}, "does not exist"},
        {{"--bits", "8", in, t.path (t.folder.file ("out.flac"))}, "FLAC"},
        {{in}, "needs INPUT and OUTPUT"},
        {{"--plot", t.path (t.folder.file ("p.jpg")), in, t.path (t.folder.file ("o.wav"))},
         "must end in .png"},
        {{"--plot", t.path (t.folder.file ("p")), in, t.path (t.folder.file ("o.wav"))}, "must end in .png"},
    };

    for (const auto& c : cases)
    {
        // Names are taken before each run, so any file a failure creates, including a temporary
        // one, shows up as a difference.
        const auto before = t.folder.names();
        const auto r = run (c.args);
        EXPECT_EQ (r.status, 2) << c.args.joinIntoString (" ");
        EXPECT_NE (r.err.find (c.messagePart), std::string::npos)
            << c.args.joinIntoString (" ") << " said: " << r.err;
        // A refusal must print nothing to standard output; the message goes only to standard
        // error.
        EXPECT_TRUE (r.out.empty());
        EXPECT_EQ (t.folder.names(), before) << "left files behind: " << c.args.joinIntoString (" ");
        // Checked even for cases that never name the existing file as OUTPUT.
        EXPECT_EQ (t.existing.loadFileAsString(), "previous result");
    }
}

TEST (RenderCommand, KeepsRateChannelsAndBitDepthAndLength)
{
    Takes t;
    struct Case
    {
        juce::File input;
        const char* outputName;
        juce::StringArray extra;
        int channels, bits;
    };
    // The output format follows OUTPUT's extension, and the bit depth follows the input unless
    // --bits is given: 16-bit mono stays 16, 24-bit stereo stays 24 even as FLAC, and --bits 24 or
    // 32 overrides it. The block sizes and --low-latency must not change the length.
    const std::vector<Case> cases = {
        {t.mono, "a.wav", {}, 1, 16},
        {t.stereo, "b.wav", {}, 2, 24},
        {t.stereo, "c.flac", {"--block", "64"}, 2, 24},
        {t.mono, "d.aiff", {"--bits", "24", "--block", "1000"}, 1, 24},
        {t.mono, "e.wav", {"--bits", "32", "--low-latency"}, 1, 32},
    };
    for (const auto& c : cases)
    {
        auto args = c.extra;
        args.addArray ({"-q", t.path (c.input), t.path (t.folder.file (c.outputName))});
        const auto r = run (args);
        ASSERT_EQ (r.status, 0) << c.outputName << ": " << r.err;

        const auto in = read (c.input), out = read (t.folder.file (c.outputName));
        EXPECT_EQ (out.channels.size(), (size_t) c.channels) << c.outputName;
        EXPECT_EQ (out.bitsPerSample, c.bits) << c.outputName;
        EXPECT_EQ (out.sampleRate, in.sampleRate) << c.outputName;
        // The length must match sample for sample whatever block size was used.
        EXPECT_EQ (out.length(), in.length()) << c.outputName;
    }
}

TEST (RenderCommand, ReplacesAnExistingOutputAndLeavesNoTemporaryFile)
{
    Takes t;
    // The plot and CSV are requested as well, so their writing also runs while the existing OUTPUT
    // is replaced.
    const auto r = run ({"--pitch-csv", t.path (t.folder.file ("p.csv")), "--plot",
                         t.path (t.folder.file ("p.png")), t.path (t.mono), t.path (t.existing)});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_EQ (read (t.existing).length(), read (t.mono).length());
    // The test treats any name beginning with a dot as a leftover temporary file.
    for (const auto& name : t.folder.names())
        EXPECT_FALSE (name.startsWith (".")) << "temporary file left: " << name;
}

TEST (RenderCommand, AnInterruptedRenderLeavesOutputAsItWas)
{
    Takes t;
    // Several chunks long, so that the interrupt (already raised) is seen before the end.
    const auto longTake = t.folder.file ("long.wav");
    ASSERT_TRUE (write (longTake, {TestSignals::noise ((int) fs, 0.1f)}, fs, 16));

    // The flag is already set before the run starts, so the render must stop at its first check of
    // it.
    std::atomic<bool> interrupt{true};
    const auto r = run ({"--plot", t.path (t.folder.file ("p.png")), t.path (longTake), t.path (t.existing)},
                        &interrupt);
    // 130 follows the shell convention for a process stopped by Ctrl-C: 128 plus SIGINT's number,
    // 2.
    EXPECT_EQ (r.status, 130);
    EXPECT_NE (r.err.find ("interrupted"), std::string::npos);
    EXPECT_EQ (t.existing.loadFileAsString(), "previous result");
    // An interrupt leaves no plot, not just no audio.
    EXPECT_FALSE (t.folder.file ("p.png").exists());
    for (const auto& name : t.folder.names())
        EXPECT_FALSE (name.startsWith (".")) << "temporary file left: " << name;
}

TEST (RenderCommand, PitchCsvHasOneRowPerInputBlock)
{
    Takes t;
    const auto csv = t.folder.file ("p.csv");
    // 441 and 512 need not divide the take's length, so the last block is partial; 64 gives many
    // short blocks.
    for (int block : {64, 441, 512})
    {
        const auto r = run ({"--block", juce::String (block), "--pitch-csv", t.path (csv), t.path (t.mono),
                             t.path (t.folder.file ("o.wav"))});
        ASSERT_EQ (r.status, 0) << r.err;

        juce::StringArray lines;
        lines.addLines (csv.loadFileAsString().trimEnd());
        const int length = (int) read (t.mono).length();
        // One header line, then one row per block, rounding up so a partial last block still gets
        // a row. For a 22050-sample take with block 512: 1 + (22050 + 511) / 512 = 1 + 44 = 45
        // lines, and the last row's time is 22050 / fs.
        ASSERT_EQ (lines.size(), 1 + (length + block - 1) / block) << block;
        EXPECT_EQ (lines[0], "time_s,voiced,detected_hz,target_hz,cents,note");

        for (int i = 1; i < lines.size(); ++i)
        {
            juce::StringArray cells;
            cells.addTokens (lines[i], ",", "");
            ASSERT_EQ (cells.size(), 6) << lines[i];
            // Each row ends its block; the last one ends at the end of the input.
            const double expected = std::min (i * block, length) / fs;
            EXPECT_NEAR (cells[0].getDoubleValue(), expected, 1e-6) << lines[i];
            EXPECT_TRUE (cells[1] == "0" || cells[1] == "1") << lines[i];
            // The detected and target columns are empty exactly when the row is unvoiced.
            EXPECT_EQ (cells[2].isEmpty(), cells[1] == "0") << lines[i];
            EXPECT_EQ (cells[3].isEmpty(), cells[1] == "0") << lines[i];
            // Whether voiced or not, the cents column must stay within 100 either way.
            EXPECT_LE (std::abs (cells[4].getDoubleValue()), 100.0) << lines[i];
        }
    }
}

TEST (RenderCommand, PlotIsAPngOfTheAskedSize)
{
    Takes t;
    struct Case
    {
        juce::StringArray extra;
        int width, height;
    };
    // With no --plot-size the image is 1600 by 800; the option is accepted both as a separate
    // value and after "=".
    const std::vector<Case> cases = {
        {{}, 1600, 800}, {{"--plot-size", "640x360"}, 640, 360}, {{"--plot-size=1000x1200"}, 1000, 1200}};
    for (const auto& c : cases)
    {
        const auto png = t.folder.file ("p.png");
        auto args = c.extra;
        // A fixed maqam and root, so the tone's target step, and so the gap between the two lines,
        // is the same on every run.
        args.addArray ({"--maqam", "Rast", "--root", "C", "--plot", t.path (png), t.path (t.tone),
                        t.path (t.folder.file ("o.wav"))});
        const auto r = run (args);
        ASSERT_EQ (r.status, 0) << r.err;

        juce::FileInputStream stream (png);
        juce::PNGImageFormat format;
        // canUnderstand reads from the stream, so the position is reset to 0 before decoding.
        ASSERT_TRUE (format.canUnderstand (stream));
        stream.setPosition (0);
        const auto image = format.decodeImage (stream);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);

        // Both tracks are drawn. The tone lies 38 cents below the step it is moved to, so the
        // two lines run apart; anti-aliased edges are counted by nearness of colour.
        auto near = [] (juce::Colour a, juce::uint32 b)
        {
            // Colours count as near when their red, green and blue differences sum to under 60; a
            // pixel off by 20 in each channel sums to exactly 60 and is not counted.
            const juce::Colour c (b);
            return std::abs (a.getRed() - c.getRed()) + std::abs (a.getGreen() - c.getGreen()) +
                       std::abs (a.getBlue() - c.getBlue()) <
                   60;
        };
        int inputPixels = 0, outputPixels = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto colour = image.getPixelAt (x, y);
                inputPixels += near (colour, 0xff7f9cc0) ? 1 : 0;
                outputPixels += near (colour, 0xffff9a2e) ? 1 : 0;
            }
        // Each line must cover more pixels than a quarter of the width, so a stray patch of a
        // similar colour cannot pass for a drawn track.
        EXPECT_GT (inputPixels, c.width / 4) << c.width << "x" << c.height;
        EXPECT_GT (outputPixels, c.width / 4) << c.width << "x" << c.height;
    }
}

TEST (RenderCommand, HelpAndListGoToStandardOutput)
{
    const auto help = run ({"--help"});
    EXPECT_EQ (help.status, 0);
    EXPECT_NE (help.out.find ("Usage: mirvane-render"), std::string::npos);
    EXPECT_TRUE (help.err.empty());

    const auto list = run ({"--list-maqamat"});
    EXPECT_EQ (list.status, 0);
    juce::StringArray lines;
    lines.addLines (juce::String (list.out).trimEnd());
    // 56 lines, with Sikah on the 43rd (index 42), which ties this test to the catalogue's order.
    EXPECT_EQ (lines.size(), 56);
    EXPECT_TRUE (lines[42].contains ("Sikah"));
}

TEST (RenderCommand, ProgressBarOnlyForATerminalAndNotWhenQuiet)
{
    Takes t;
    const auto in = t.path (t.mono), out = t.path (t.folder.file ("o.wav"));
    struct Case
    {
        bool terminal;
        bool quiet;
        bool expectBar;
    };
    // A bar is expected only when standard error is a terminal and -q is absent.
    for (const auto& c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}})
    {
        std::ostringstream o, e;
        juce::StringArray args{in, out};
        if (c.quiet)
            args.insert (0, "-q");
        // Called directly so each case can set the terminal flag and capture both streams.
        ASSERT_EQ (RenderCommand::run (args, {o, e, c.terminal, nullptr}), 0);
        EXPECT_EQ (e.str().find ("100%") != std::string::npos, c.expectBar) << e.str();
        // Standard output holds the summary line unless -q is given, whether or not there is a
        // terminal.
        EXPECT_EQ (o.str().empty(), c.quiet) << "stdout holds only the summary line, and not with -q";
        if (!c.expectBar)
        {
            // Without a bar, a successful run writes nothing at all to standard error.
            EXPECT_TRUE (e.str().empty()) << e.str();
        }
    }
}

TEST (RenderCommand, ASuccessSaysWhatWasWrittenInOneLineUnlessQuiet)
{
    Takes t;
    const auto out = t.folder.file ("o.wav");
    const auto loud = run ({"--maqam", "Bayati", "--root", "D", t.path (t.mono), t.path (out)});
    ASSERT_EQ (loud.status, 0) << loud.err;
    juce::StringArray lines;
    lines.addLines (juce::String (loud.out).trimEnd());
    ASSERT_EQ (lines.size(), 1) << loud.out;
    // Step numbers count quarter tones above the root: F, three semitones above D, is step 6.
    for (const char* part : {"wrote o.wav", "0.50 s", "Bayati on D",
                             "steps 0 D, 3 E-, 6 F, 10 G, 14 A, 16 Bb, 20 C", "latency ", " ms), removed"})
        EXPECT_TRUE (lines[0].contains (part)) << part << " missing from: " << lines[0];

    // Setting s1 changes a step, so the loud run below reports "custom steps", while -q keeps
    // standard output empty.
    const auto quiet = run ({"-q", "--set", "s1=1", t.path (t.mono), t.path (out)});
    ASSERT_EQ (quiet.status, 0) << quiet.err;
    EXPECT_TRUE (quiet.out.empty()) << quiet.out;
    EXPECT_TRUE (run ({"--set", "s1=1", t.path (t.mono), t.path (out)}).out.find ("custom steps") !=
                 std::string::npos);
    // A PNG plot under its own name is fine, in any case.
    EXPECT_EQ (run ({"-q", "--plot", t.path (t.folder.file ("p.PNG")), t.path (t.mono), t.path (out)}).status,
               0);
}
