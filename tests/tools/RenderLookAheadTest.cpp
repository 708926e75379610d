#include "BayatiRun.h"
#include "LookAheadCentres.h"
#include "NaturalMeasure.h"
#include "NaturalTakes.h"
#include "RenderTestFiles.h"
#include "VoiceWithTruth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// mirvane-render with Natural above 0 tracks the whole take first and corrects with each note's centre found
// over the whole note (look-ahead); --natural-live gives the plug-in's causal centres instead.
using namespace RenderTestFiles;

namespace
{
/** The first ten notes of the natural correction's phrase (sung 20-45 cents off Bayati on D, +-40 cents of
    vibrato at 6 Hz, 0.3 s of silence before the first), as a mono float WAV. */
struct TenNotePhrase
{
    TenNotePhrase()
    {
        auto sung = NaturalTakes::bayatiPhrase (stepHz);
        sung.resize (10);
        stepHz.resize (10);
        VoiceWithTruth::Voice voice;
        voice.vibratoCents = 80.0; // peak to peak
        voice.vibratoHz = 6.0;
        take = VoiceWithTruth::phrase (fs, sung, 5, voice);
    }

    std::vector<double> stepHz;
    VoiceWithTruth::Take take;
};

const TenNotePhrase& vibratoPhrase()
{
    static const TenNotePhrase p;
    return p;
}

/** Renders the vibratoPhrase with the extra arguments; the output's one channel. */
std::vector<float> renderPhrase (const ScratchFolder& dir, const juce::StringArray& extra)
{
    const auto in = dir.file ("vibratoPhrase.wav"), out = dir.file ("out.wav");
    if (!in.existsAsFile() && !write (in, {vibratoPhrase().take.samples}, fs))
        return {};
    juce::StringArray args{"-q", "--maqam", "Bayati", "--root", "D"};
    args.addArray (extra);
    args.add (in.getFullPathName());
    args.add (out.getFullPathName());
    const auto r = run (args);
    EXPECT_EQ (r.status, 0) << r.err;
    const auto audio = read (out);
    return audio.channels.empty() ? std::vector<float>{} : audio.channels[0];
}

struct NoteFigures
{
    double depth, centre; ///< vibrato kept (share of the sung spread), mean off the step in cents
};

/** Over whole vibrato cycles of note k from `after` seconds into its steady stretch (at most `cycles`, ending
    0.05 s before the note does), measured spectrally. */
NoteFigures noteFigures (const std::vector<float>& out, size_t k, double after, double cycles)
{
    const auto& n = vibratoPhrase().take.notes[k];
    const auto start = n.start + (size_t) (after * fs);
    const double room = std::floor ((double) (n.end - (size_t) (0.05 * fs) - start) / fs * 6.0);
    const auto end = start + (size_t) (std::max (1.0, std::min (cycles, room)) / 6.0 * fs);
    const auto sung =
        NaturalMeasure::centsTrack (vibratoPhrase().take.samples, fs, start, end, vibratoPhrase().stepHz[k]);
    const auto got = NaturalMeasure::centsTrack (out, fs, start, end, vibratoPhrase().stepHz[k]);
    return {NaturalMeasure::spread (got) / NaturalMeasure::spread (sung), NaturalMeasure::mean (got)};
}
} // namespace

// Every note's centre lands on its step and its vibrato is kept, from its first cycle on, the first note
// (after silence) included: the live centres correct a note's first cycle before they let its movement
// through (about 40-60 % of it kept there).
TEST (RenderLookAhead, EveryNoteLandsAndKeepsItsVibratoFromItsOnset)
{
    ScratchFolder dir;
    const auto out = renderPhrase (dir, {"--natural", "100"});
    ASSERT_EQ (out.size(), vibratoPhrase().take.samples.size());
    for (size_t k = 0; k < vibratoPhrase().take.notes.size(); ++k)
    {
        const auto middle = noteFigures (out, k, 0.1, 1e9);
        const auto first = noteFigures (out, k, 0.0, 1.0);
        EXPECT_LT (std::abs (middle.centre), 2.0) << "note " << k;
        EXPECT_GT (middle.depth, 0.9) << "note " << k;
        EXPECT_LT (std::abs (first.centre), 3.0) << "note " << k << ", first cycle";
        EXPECT_GT (first.depth, 0.9) << "note " << k << ", first cycle";
    }
}

// What each way of rendering must give, bit for bit: Natural 0 is the engine as it always was (no first
// pass),
// --natural-live the engine with its causal centres, and look-ahead the engine with the centres of a tracker
// run over the same take (so the first pass's analyses are the render's own, hop for hop).
TEST (RenderLookAhead, EachWayIsExactlyTheEnginesOwn)
{
    const auto& x = vibratoPhrase().take.samples;
    const auto engine = [&x] (float natural, bool lookAhead)
    {
        BayatiRun run;
        run.natural = natural;
        PsolaShifter shifter;
        const auto centres = lookAheadCentres (x, fs, false);
        if (lookAhead)
            shifter.setCentreSource (&centres);
        auto out = run.correct (x, shifter);
        out.resize (x.size());
        return out;
    };
    struct Case
    {
        const char* name;
        juce::StringArray args;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"no --natural", {}, engine (0.0f, false)},
        {"--natural 0", {"--natural", "0"}, engine (0.0f, false)},
        {"--natural 100 --natural-live", {"--natural", "100", "--natural-live"}, engine (1.0f, false)},
        {"--natural 100", {"--natural", "100"}, engine (1.0f, true)},
        {"--set natural=50", {"--set", "natural=50"}, engine (0.5f, true)},
    };
    ScratchFolder dir;
    for (const auto& c : cases)
    {
        const auto out = renderPhrase (dir, c.args);
        ASSERT_EQ (out.size(), c.expected.size()) << c.name;
        size_t differing = 0;
        for (size_t i = 0; i < out.size(); ++i)
            differing += out[i] != c.expected[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << c.name;
    }
}

// At other rates and in stereo (the channels mixed as the processor mixes them) the first pass's analyses are
// still the render's own: the output is bit for bit the engine's given the centres of that mix.
TEST (RenderLookAhead, FirstPassFollowsTheRenderAtAnyRateAndInStereo)
{
    struct Case
    {
        double rate;
        bool stereo;
    };
    for (const auto c :
         {Case{48000.0, false}, Case{22050.0, false}, Case{96000.0, false}, Case{44100.0, true}})
    {
        SCOPED_TRACE (juce::String (c.rate) + (c.stereo ? " Hz, stereo" : " Hz"));
        std::vector<double> steps;
        auto sung = NaturalTakes::bayatiPhrase (steps);
        sung.resize (4);
        VoiceWithTruth::Voice voice;
        voice.vibratoCents = 80.0;
        voice.vibratoHz = 6.0;
        const auto left = VoiceWithTruth::phrase (c.rate, sung, 9, voice).samples;
        std::vector<float> right = left, mono = left;
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The right channel another take (the voice 1 ms later, softer), so that one channel alone
            // is not the mix.
            right[i] = c.stereo ? (i >= 44 ? 0.5f * left[i - 44] : 0.0f) : left[i];
            mono[i] = c.stereo ? 0.5f * (left[i] + right[i]) : left[i];
        }
        ScratchFolder dir;
        const auto in = dir.file ("in.wav"), out = dir.file ("out.wav");
        ASSERT_TRUE (write (in,
                            c.stereo ? std::vector<std::vector<float>>{left, right}
                                     : std::vector<std::vector<float>>{left},
                            c.rate));
        const auto r = run ({"-q", "--maqam", "Bayati", "--root", "D", "--natural", "100",
                             in.getFullPathName(), out.getFullPathName()});
        ASSERT_EQ (r.status, 0) << r.err;
        const auto rendered = read (out);

        BayatiRun engine;
        engine.natural = 1.0f;
        engine.sampleRate = c.rate;
        PsolaShifter shifter;
        const auto centres = lookAheadCentres (mono, c.rate, false);
        shifter.setCentreSource (&centres);
        auto expected = engine.correct (mono, shifter);
        expected.resize (mono.size());
        for (const auto& channel : rendered.channels)
            EXPECT_TRUE (channel == expected);
    }
}

// --natural-live with nothing to compare (Natural 0, however it is set) is refused, and nothing is written.
TEST (RenderLookAhead, LiveCentresNeedNaturalAboveZero)
{
    ScratchFolder dir;
    const auto in = dir.file ("in.wav"), out = dir.file ("out.wav");
    ASSERT_TRUE (write (in, {std::vector<float> (4410, 0.0f)}, fs));
    for (const juce::StringArray& extra :
         {juce::StringArray{"--natural-live"}, juce::StringArray{"--natural", "0", "--natural-live"},
          juce::StringArray{"--natural", "30", "--set", "natural=0", "--natural-live"}})
    {
        auto args = extra;
        args.addArray ({in.getFullPathName(), out.getFullPathName()});
        const auto r = run (args);
        EXPECT_EQ (r.status, RenderCommand::exitBadInput) << extra.joinIntoString (" ");
        EXPECT_NE (r.err.find ("--natural-live needs Natural above 0"), std::string::npos) << r.err;
        EXPECT_FALSE (out.exists());
    }
    EXPECT_EQ (
        run ({"-q", "--set", "natural=40", "--natural-live", in.getFullPathName(), out.getFullPathName()})
            .status,
        0);
}
