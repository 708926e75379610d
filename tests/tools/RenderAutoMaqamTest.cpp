#include "MaqamTakes.h"
#include "RenderTestFiles.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>

// A Hijaz phrase on D sung to A4 = 432 Hz: --maqam auto says what it chose, and every correction
// target of the render lies on a Hijaz step above D at A4 = 432 (within 4 cents: the tuning goal of
// 3 cents plus the tuning parameter's 0.1 Hz resolution).
TEST (RenderAutoMaqam, DetectsThenCorrectsADetunedTakeToItsOwnGrid)
{
    RenderTestFiles::ScratchFolder folder;
    const int hijaz = maqamIndexOf ("Hijaz");
    const double tuningHz = 432.0;
    const double tonicHz = tuningHz * std::exp2 ((2.0 - 9.0 - 12.0) / 12.0); // D3 at A4 = 432

    MaqamTakes::Spec spec;
    for (double c : kMaqamat[(size_t) hijaz].cents)
        spec.degreeCents.push_back (c);
    spec.tonicHz = tonicHz;
    spec.seconds = 30.0;
    spec.seed = 77;
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("in.wav"), {MaqamTakes::render (spec)}, 44100.0, 24));

    const auto r = RenderTestFiles::run (
        {"--maqam", "auto", "--pitch-csv", folder.file ("p.csv").getFullPathName(),
         folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName()});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_NE (r.err.find ("detected Hijaz"), std::string::npos) << r.err;
    EXPECT_NE (r.err.find ("root D"), std::string::npos) << r.err;

    juce::StringArray rows;
    rows.addLines (folder.file ("p.csv").loadFileAsString());
    const auto pattern = stepPattern (kMaqamat[(size_t) hijaz]);
    int targets = 0;
    for (int i = 1; i < rows.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (rows[i], ",", "");
        if (fields.size() < 4 || fields[3].isEmpty())
            continue;
        const double cents = 1200.0 * std::log2 (fields[3].getDoubleValue() / tonicHz);
        const double step = std::round (cents / 50.0);
        const int stepInOctave = (int) (((long long) step % 24 + 24) % 24);
        EXPECT_NEAR (cents, 50.0 * step, 4.0) << rows[i];
        EXPECT_TRUE (pattern[(size_t) stepInOctave]) << "target on step " << stepInOctave << ": " << rows[i];
        ++targets;
    }
    EXPECT_GT (targets, 1000);

    // -q keeps it quiet; a take with nothing to detect fails before rendering, leaving no OUTPUT.
    const auto quiet =
        RenderTestFiles::run ({"-q", "--maqam", "auto", folder.file ("in.wav").getFullPathName(),
                               folder.file ("out2.wav").getFullPathName()});
    EXPECT_EQ (quiet.status, 0);
    EXPECT_TRUE (quiet.err.empty()) << quiet.err;
    ASSERT_TRUE (
        RenderTestFiles::write (folder.file ("silent.wav"), {std::vector<float> (44100 * 5)}, 44100.0));
    const auto silent =
        RenderTestFiles::run ({"--maqam", "auto", folder.file ("silent.wav").getFullPathName(),
                               folder.file ("out3.wav").getFullPathName()});
    EXPECT_EQ (silent.status, 2);
    EXPECT_NE (silent.err.find ("not enough voiced audio"), std::string::npos) << silent.err;
    EXPECT_FALSE (folder.file ("out3.wav").exists());
}

// --learn-intonation: a Bayati whose neutral second is sung 20 cents high; the render's targets on
// that step follow the singer (within 5 cents of where it was sung), the others stay on the grid.
TEST (RenderAutoMaqam, LearntIntonationMovesTheTargetsToTheSungSteps)
{
    RenderTestFiles::ScratchFolder folder;
    const int bayati = maqamIndexOf ("Bayati");
    const double tonicHz = 440.0 * std::exp2 ((2.0 - 9.0 - 12.0) / 12.0); // D3
    MaqamTakes::Spec spec;
    for (double c : kMaqamat[(size_t) bayati].cents)
        spec.degreeCents.push_back (c);
    spec.tonicHz = tonicHz;
    spec.seconds = 40.0;
    spec.seed = 78;
    spec.neutralShiftCents = 20.0;
    spec.scatterCents = 3.0; // a steady singer: the step's place is what was sung, not a few notes' luck
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("in.wav"), {MaqamTakes::render (spec)}, 44100.0, 24));

    const auto r = RenderTestFiles::run (
        {"--maqam", "auto", "--learn-intonation", "--pitch-csv", folder.file ("p.csv").getFullPathName(),
         folder.file ("in.wav").getFullPathName(), folder.file ("out.wav").getFullPathName()});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_NE (r.err.find ("steps learnt"), std::string::npos) << r.err;

    juce::StringArray rows;
    rows.addLines (folder.file ("p.csv").loadFileAsString());
    int onSecond = 0;
    for (int i = 1; i < rows.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (rows[i], ",", "");
        if (fields.size() < 4 || fields[3].isEmpty())
            continue;
        const double cents =
            std::fmod (1200.0 * std::log2 (fields[3].getDoubleValue() / tonicHz) + 2400.0, 1200.0);
        if (std::abs (cents - 170.0) < 30.0)
        {
            ++onSecond;
            EXPECT_NEAR (cents, 170.0, 5.0) << rows[i];
        }
        else if (std::abs (cents - 300.0) < 30.0 || std::abs (cents - 500.0) < 30.0)
            EXPECT_NEAR (cents, 100.0 * std::round (cents / 100.0), 5.0) << rows[i]; // grid steps stay
    }
    EXPECT_GT (onSecond, 50);

    const auto alone = RenderTestFiles::run ({"--learn-intonation", folder.file ("in.wav").getFullPathName(),
                                              folder.file ("out2.wav").getFullPathName()});
    EXPECT_EQ (alone.status, 2);
    EXPECT_NE (alone.err.find ("needs --maqam auto"), std::string::npos) << alone.err;
}

// A take with little steady pitch (about 6 s, so the evidence alone keeps every confidence under the
// bar) is answered but uncertain: --maqam auto refuses it with the reason and exits 2, leaving no
// OUTPUT, unless --min-confidence lowers the bar.
TEST (RenderAutoMaqam, RefusesAnUncertainAnswerUnlessTheBarIsLowered)
{
    RenderTestFiles::ScratchFolder folder;
    const double rate = 44100.0, tonicHz = 196.0;
    const double degrees[] = {0, 100, 400, 500, 700, 500, 400, 100, 0, 400, 0};
    std::vector<float> take;
    for (double cents : degrees)
    {
        const double hz = tonicHz * std::exp2 (cents / 1200.0);
        const int n = (int) (0.62 * rate);
        for (int i = 0; i < n; ++i)
        {
            const double t = i / rate;
            double v = 0.0;
            for (int h = 1; h <= 4; ++h)
                v += std::sin (2.0 * M_PI * h * hz * t) / h;
            const double fade = std::min (1.0, std::min (i, n - i) / (0.01 * rate));
            take.push_back ((float) (0.2 * v * fade));
        }
    }
    take.resize (take.size() + (size_t) (0.5 * rate), 0.0f);
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("short.wav"), {take}, rate));

    const auto refused =
        RenderTestFiles::run ({"--maqam", "auto", folder.file ("short.wav").getFullPathName(),
                               folder.file ("out.wav").getFullPathName()});
    EXPECT_EQ (refused.status, 2) << refused.err;
    EXPECT_NE (refused.err.find ("--min-confidence lowers the bar"), std::string::npos) << refused.err;
    EXPECT_FALSE (folder.file ("out.wav").exists());

    const auto lowered = RenderTestFiles::run ({"--maqam", "auto", "--min-confidence", "0",
                                                folder.file ("short.wav").getFullPathName(),
                                                folder.file ("out2.wav").getFullPathName()});
    EXPECT_EQ (lowered.status, 0) << lowered.err;
    EXPECT_TRUE (folder.file ("out2.wav").exists());
}
