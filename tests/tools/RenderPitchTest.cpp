#include "PitchMeasure.h"
#include "PitchPlot.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"
#include "core/Maqamat.h"
#include "core/PitchNames.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace RenderTestFiles;

namespace
{
/** A sung line: notes on given steps (cents above the tonic), each sung off its step by a given
    detune, joined by 50 ms glides, with a light 5.5 Hz vibrato of 6 cents as a voice has. */
struct Phrase
{
    double tonicHz;
    std::vector<double> stepCents;
    std::vector<double> detuneCents;
    double noteSeconds = 0.4;
    double glideSeconds = 0.05;

    double noteStart (size_t i) const { return 0.1 + (double) i * noteSeconds; }
    double seconds() const { return noteStart (stepCents.size()) + 0.1; }

    double sungHz (size_t i) const { return tonicHz * std::exp2 ((stepCents[i] + detuneCents[i]) / 1200.0); }

    std::vector<float> render() const
    {
        auto hzAt = [this] (double t)
        {
            size_t i = 0;
            while (i + 1 < stepCents.size() && t >= noteStart (i + 1))
                ++i;
            double hz = sungHz (i);
            const double intoNext = t - (noteStart (i + 1) - glideSeconds);
            if (i + 1 < stepCents.size() && intoNext > 0.0)
                hz *= std::pow (sungHz (i + 1) / sungHz (i), intoNext / glideSeconds);
            return hz * std::exp2 (6.0 * std::sin (2.0 * M_PI * 5.5 * t) / 1200.0);
        };
        auto tone = TestSignals::glidingTone (hzAt, fs, (int) (seconds() * fs), 10, 0.4f);
        // Silence before the first and after the last note, as in a take.
        for (size_t n = 0; n < tone.size(); ++n)
        {
            const double t = (double) n / fs;
            if (t < noteStart (0) || t >= noteStart (stepCents.size()))
                tone[n] = 0.0f;
        }
        return tone;
    }
};

/** Mean pitch of the middle of note i, where a corrected voice has settled: from 150 ms into the
    note to 30 ms before the next glide. The band holds only the fundamental. */
double measuredCents (const std::vector<float>& x, const Phrase& p, size_t i)
{
    const double target = p.tonicHz * std::exp2 (p.stepCents[i] / 1200.0);
    const auto start = (size_t) ((p.noteStart (i) + 0.15) * fs);
    const auto end = (size_t) ((p.noteStart (i + 1) - p.glideSeconds - 0.03) * fs);
    const double hz = PitchMeasure::peakHz (x, start, end - start, fs, target * 0.8, target * 1.25);
    return PitchMeasure::cents (hz, target);
}
} // namespace

TEST (RenderPitch, OutputOfADetunedPhraseLandsOnTheMaqamSteps)
{
    struct Case
    {
        const char* name;
        juce::StringArray options;
        Phrase phrase;
        bool stereo;
    };
    const double e4 = 440.0 * std::exp2 (-5.0 / 12.0), d4 = 440.0 * std::exp2 (-7.0 / 12.0),
                 c3 = 440.0 * std::exp2 (-21.0 / 12.0);
    const std::vector<Case> cases = {
        {"Bayati on D, block 512",
         {"--maqam", "Bayati", "--root", "D"},
         {d4, {0, 150, 300, 500, 300, 150, -200}, {30, -28, 27, -30, -27, 32, -30}},
         false},
        {"Rast on C (quarter-tone third), low latency, block 64",
         {"--maqam", "Rast", "--root", "C", "--low-latency", "--block", "64"},
         {c3, {0, 200, 350, 500, 350, 200}, {28, -30, 30, -26, -30, 25}},
         false},
        {"the default steps (Sikah on E), stereo, block 441",
         {"--block", "441"},
         {e4, {300, 500, 650, 800, 650, 500}, {-30, 28, -28, 30, 27, -32}},
         true},
    };

    ScratchFolder folder;
    for (const auto& c : cases)
    {
        const auto input = c.phrase.render();
        const auto in = folder.file ("in.wav"), out = folder.file ("out.wav");
        ASSERT_TRUE (write (in,
                            c.stereo ? std::vector<std::vector<float>>{input, input}
                                     : std::vector<std::vector<float>>{input},
                            fs));
        auto args = c.options;
        args.addArray ({"-q", in.getFullPathName(), out.getFullPathName()});
        const auto r = run (args);
        ASSERT_EQ (r.status, 0) << c.name << ": " << r.err;
        const auto output = read (out);
        ASSERT_EQ (output.length(), input.size()) << c.name;

        for (size_t i = 0; i < c.phrase.stepCents.size(); ++i)
        {
            // The input really is off its step (so landing on it is the renderer's doing)...
            EXPECT_GT (std::abs (measuredCents (input, c.phrase, i)), 20.0) << c.name << ", note " << i;
            // ...and the output is on it: well under a quarter of the 50-cent grid, and far closer
            // than the 25 to 32 cents the note was sung off (the tracker resolves periods to about
            // a cent on a steady tone; splices move the spectral peak by a few cents at most).
            for (const auto& channel : output.channels)
                EXPECT_LT (std::abs (measuredCents (channel, c.phrase, i)), 5.0)
                    << c.name << ", note " << i << " sung " << c.phrase.detuneCents[i] << " cents off step "
                    << c.phrase.stepCents[i];
        }
    }
}

TEST (RenderPitch, DryMixIsTheInputExactlyAlignedOrDelayed)
{
    // With the mix at 0 the processor outputs its input delayed by exactly its latency, so this shows
    // the renderer's alignment, flush and channel handling sample for sample.
    struct Case
    {
        double rate;
        int channels;
        int block;
        bool lowLatency;
        bool keepLatency;
        unsigned expectedDelay; ///< the processor's latency at this rate and mode, when kept
    };
    const Case cases[] = {
        {44100, 1, 512, false, false, 0},  {44100, 2, 64, false, false, 0},
        {44100, 1, 1, true, false, 0},     {44100, 2, 4096, true, false, 0},
        {44100, 1, 512, false, true, 822}, {44100, 2, 100, true, true, 403},
        {48000, 2, 256, true, true, 433},  {48000, 1, 480, false, true, 886},
        {96000, 2, 1024, false, false, 0}, {8000, 1, 37, true, false, 0},
    };

    ScratchFolder folder;
    for (const auto& c : cases)
    {
        const auto left = TestSignals::sungVoice (c.rate, 0.4, 3),
                   right = TestSignals::noise ((int) left.size(), 0.2f, 5);
        std::vector<std::vector<float>> channels{left};
        if (c.channels == 2)
            channels.push_back (right);
        const auto in = folder.file ("in.wav"), out = folder.file ("out.wav");
        ASSERT_TRUE (write (in, channels, c.rate));

        juce::StringArray args{"-q", "--mix", "0", "--block", juce::String (c.block)};
        if (c.lowLatency)
            args.add ("--low-latency");
        if (c.keepLatency)
            args.add ("--keep-latency");
        args.addArray ({in.getFullPathName(), out.getFullPathName()});
        const auto r = run (args);
        ASSERT_EQ (r.status, 0) << r.err;

        const auto output = read (out);
        const auto where = juce::String (c.rate) + " Hz, block " + juce::String (c.block) +
                           (c.lowLatency ? ", low latency" : "") + (c.keepLatency ? ", delay kept" : "");
        ASSERT_EQ ((int) output.channels.size(), c.channels) << where;
        EXPECT_EQ (output.sampleRate, c.rate) << where;
        // The delay is the one reported after the first block, when low latency has been switched on.
        const size_t delay = output.length() - left.size();
        EXPECT_EQ (delay, c.expectedDelay) << where;

        // Both outputs carry the mono mix; the first few samples are the engine's start-up silence.
        for (const auto& channel : output.channels)
            for (size_t i = 16; i < left.size(); ++i)
            {
                const float mono = c.channels == 2 ? 0.5f * (left[i] + right[i]) : left[i];
                ASSERT_EQ (channel[i + delay], mono) << "sample " << i << ", " << where;
            }
    }
}

TEST (RenderPitch, PitchCsvAgreesWithTheProcessorsReadouts)
{
    // The CSV's Hz columns come from the renderer's own follower of the input; the cents and note
    // columns are the processor's. They must describe the same analysis.
    const double d4 = 440.0 * std::exp2 (-7.0 / 12.0);
    const Phrase phrase{d4, {0, 150, 300, 500, 700, 800}, {30, -28, 27, -30, 20, -25}};
    const std::uint32_t bayatiSteps =
        (1u << 0) | (1u << 3) | (1u << 6) | (1u << 10) | (1u << 14) | (1u << 16) | (1u << 20);
    ScratchFolder folder;
    const auto in = folder.file ("in.wav"), csv = folder.file ("p.csv");
    ASSERT_TRUE (write (in, {phrase.render()}, fs));

    for (const char* mode : {"normal", "--low-latency"})
    {
        juce::StringArray args{
            "-q", "--maqam", "Bayati", "--root", "D", "--block", "256", "--pitch-csv", csv.getFullPathName()};
        if (juce::String (mode).startsWith ("--"))
            args.add (mode);
        args.addArray ({in.getFullPathName(), folder.file ("out.wav").getFullPathName()});
        ASSERT_EQ (run (args).status, 0);

        juce::StringArray lines;
        lines.addLines (csv.loadFileAsString().trimEnd());
        int voicedInNotes = 0, rowsInNotes = 0, flats = 0;
        for (int i = 1; i < lines.size(); ++i)
        {
            juce::StringArray cells;
            cells.addTokens (lines[i], ",", "");
            const double t = cells[0].getDoubleValue();
            const bool voiced = cells[1] == "1";
            for (size_t n = 0; n < phrase.stepCents.size(); ++n)
                if (t > phrase.noteStart (n) + 0.1 && t < phrase.noteStart (n + 1) - phrase.glideSeconds)
                {
                    ++rowsInNotes;
                    voicedInNotes += voiced ? 1 : 0;
                }
            if (!voiced)
                continue;

            const double detected = cells[2].getDoubleValue(), target = cells[3].getDoubleValue();
            const double cents = cells[4].getDoubleValue();
            EXPECT_NEAR (cents, 1200.0 * std::log2 (detected / target), 0.02) << mode << ": " << lines[i];
            // At A4 = 440 Hz the grid's quarter tones are counted from C4 = 261.63 Hz. Spelled as the
            // editor spells Bayati on D: its sixth degree is B flat, never A sharp.
            const int q = (int) std::llround (24.0 * std::log2 (target / 261.6255653005986));
            EXPECT_EQ (cells[5], PitchNames::ScaleSpelling (2, bayatiSteps).english (q, true))
                << mode << ": " << lines[i];
            EXPECT_FALSE (cells[5].startsWith ("A#")) << mode << ": " << lines[i];
            flats += cells[5] == "Bb4" ? 1 : 0;
        }
        EXPECT_GT (flats, 10) << mode << ": the note sung on B flat";
        EXPECT_GT (voicedInNotes, rowsInNotes * 9 / 10)
            << mode << ": the steady parts of the notes are voiced";
    }
}

TEST (PitchPlot, StepLabelsAreSpelledAsTheMaqamWritesThem)
{
    struct Case
    {
        const char* maqam;
        int root;
        int step, octave;
        const char* label;
    };
    const Case cases[] = {
        {"Ajam", 10, 0, 0, "Bb4"},  // Ajam on B flat: B flat, C, D, E flat, F, G, A
        {"Ajam", 10, 10, 0, "Eb5"}, // in the octave of its own letter, never D#
        {"Kurd", 2, 2, 0, "Eb4"},   // Kurd on D: E flat and B flat
        {"Kurd", 2, 16, -1, "Bb3"}, {"Hijaz", 2, 8, 0, "F#4"}, // Hijaz on D keeps F sharp
        {"Bayati", 2, 3, 0, "E-4"},                            // quarter tones as before
        {"Rast", 0, 7, 1, "E-5"},
    };
    for (const auto& c : cases)
    {
        const auto pattern = stepPattern (kMaqamat[(size_t) maqamIndexOf (c.maqam)]);
        bool steps[24];
        for (int k = 0; k < 24; ++k)
            steps[k] = pattern[(size_t) k];
        EXPECT_EQ (PitchPlot::stepLabel (c.root, steps, c.step, c.octave), c.label)
            << c.maqam << " step " << c.step;
    }
}
