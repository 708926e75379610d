#include "CatalogueTakes.h"
#include "ModulatingTakes.h"
#include "RenderOptions.h"
#include "RenderTestFiles.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace renderfollowtest
{
// Bayati, then Saba, on D: each section is corrected onto its own steps (Saba's fourth, G flat,
// stays G flat, where the whole take's Bayati would pull it to G), the timeline is printed and
// written as CSV, and the plot is drawn.
TEST (RenderFollow, CorrectsEachSectionOntoItsOwnSteps)
{
    RenderTestFiles::ScratchFolder folder;
    const double d = 293.66;
    const auto take = ModulatingTakes::contour (
        {CatalogueTakes::spec ("Bayati", d, 35.0, 21), CatalogueTakes::spec ("Saba", d, 35.0, 22)});
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("in.wav"), {ModulatingTakes::render (take, 44100.0, 4)},
                                         44100.0, 24));
    const auto r = RenderTestFiles::run (
        {"--maqam", "follow", "--pitch-csv", folder.file ("p.csv").getFullPathName(), "--timeline-csv",
         folder.file ("t.csv").getFullPathName(), "--plot", folder.file ("p.png").getFullPathName(),
         folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName()});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_NE (r.err.find ("Timeline: 2 sections"), std::string::npos) << r.err;
    EXPECT_TRUE (folder.file ("p.png").existsAsFile());

    juce::StringArray sections;
    sections.addLines (folder.file ("t.csv").loadFileAsString().trim());
    ASSERT_EQ (sections.size(), 3) << sections.joinIntoString ("\n");
    EXPECT_TRUE (sections[0].startsWith ("start_s,end_s,maqam,name_en"));
    EXPECT_TRUE (sections[1].contains ("\"Bayati\"")) << sections[1];
    EXPECT_TRUE (sections[2].contains ("\"Saba\"")) << sections[2];
    const double change = juce::StringArray::fromTokens (sections[2], ",", "\"")[0].getDoubleValue();
    EXPECT_NEAR (change, take.startSeconds[1], 3.0);

    // Targets by step above D, away from the change: Bayati's G (step 10) before, Saba's G flat (8) after.
    juce::StringArray rows;
    rows.addLines (folder.file ("p.csv").loadFileAsString());
    int before[24] = {}, after[24] = {};
    for (int i = 1; i < rows.size(); ++i)
    {
        const auto f = juce::StringArray::fromTokens (rows[i], ",", "");
        if (f.size() < 4 || f[3].isEmpty())
            continue;
        const double t = f[0].getDoubleValue();
        const int step =
            (int) (((long long) std::lround (1200.0 * std::log2 (f[3].getDoubleValue() / d) / 50.0) % 24 +
                    24) %
                   24);
        if (t < change - 1.0)
            ++before[step];
        else if (t > change + 1.0)
            ++after[step];
    }
    EXPECT_GT (before[10], 0);
    EXPECT_EQ (before[8], 0);
    EXPECT_GT (after[8], 0);
    EXPECT_EQ (after[10], 0);
}

struct Refused
{
    juce::StringArray args;
    const char* says;
};

// Each section sets its own steps, root and tuning: another source of them is refused (exit 2 in the
// command), and --timeline-csv needs the sections to write.
TEST (RenderFollow, CombinationsThatWouldBeOverruledAreRefused)
{
    const Refused cases[] = {
        {{"--maqam", "follow", "--maqam", "Bayati", "in.wav", "out.wav"}, "another --maqam"},
        {{"--maqam", "Bayati", "--maqam", "follow", "in.wav", "out.wav"}, "another --maqam"},
        {{"--maqam", "auto", "--maqam", "follow", "in.wav", "out.wav"}, "another --maqam"},
        {{"--maqam", "follow", "--scl", "x.scl", "in.wav", "out.wav"}, "--scl"},
        {{"--state", "s.state", "--maqam", "follow", "in.wav", "out.wav"}, "--state"},
        {{"--maqam", "follow", "--root", "D", "in.wav", "out.wav"}, "--root"},
        {{"--timeline-csv", "t.csv", "in.wav", "out.wav"}, "needs --maqam follow"},
    };
    for (const auto& c : cases)
    {
        const auto parsed = RenderCommandLine::parse (c.args);
        EXPECT_EQ (parsed.action, ParsedCommandLine::Action::fail) << c.args.joinIntoString (" ");
        EXPECT_TRUE (parsed.error.contains (c.says)) << parsed.error;
        const auto r = RenderTestFiles::run (c.args);
        EXPECT_EQ (r.status, 2) << c.args.joinIntoString (" ");
    }
    const auto fine = RenderCommandLine::parse (
        {"--maqam", "follow", "--learn-intonation", "--timeline-csv", "t.csv", "in.wav", "out.wav"});
    EXPECT_EQ (fine.action, ParsedCommandLine::Action::render) << fine.error;
    EXPECT_TRUE (fine.options.followMaqam && fine.options.learnIntonation);
}
} // namespace renderfollowtest
