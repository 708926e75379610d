#include "AllocationGuard.h"
#include "BayatiRun.h"
#include "Fnv1aDigest.h"
#include "NaturalMeasure.h"
#include "NaturalTakes.h"
#include "PitchMeasure.h"
#include "TestSignals.h"
#include "VoiceWithTruth.h"
#include "engine/PsolaShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

// The natural correction: each note's centre lands on its step while the voice's movement around it passes.
// Pitch is measured spectrally on the output, independently of the engine.
namespace
{
constexpr double rate = 44100.0;

/** A contour of held notes (cents above D4, seconds each), with a +-depthCents vibrato at vibratoHz and
    60 ms raised-cosine moves between the notes, sung after and before 0.2 s of silence. */
struct Sung
{
    std::vector<float> hz;
    std::vector<std::size_t> noteStarts; ///< where each note's own pitch is reached

    Sung (std::vector<std::pair<double, double>> notes, double depthCents, double vibratoHz)
    {
        hz.assign ((std::size_t) (0.2 * rate), 0.0f);
        double phase = 0.0, previous = notes.front().first;
        for (std::size_t k = 0; k < notes.size(); ++k)
        {
            const auto n = (std::size_t) (notes[k].second * rate),
                       glide = k == 0 ? 0 : (std::size_t) (0.06 * rate);
            noteStarts.push_back (hz.size() + glide);
            for (std::size_t i = 0; i < n; ++i)
            {
                const double w = i < glide ? 0.5 - 0.5 * std::cos (M_PI * (double) i / (double) glide) : 1.0;
                const double cents =
                    previous + (notes[k].first - previous) * w + depthCents * std::sin (phase);
                phase += 2.0 * M_PI * vibratoHz / rate;
                hz.push_back ((float) (NaturalTakes::rootD() * std::exp2 (cents / 1200.0)));
            }
            previous = notes[k].first;
        }
        hz.insert (hz.end(), (std::size_t) (0.2 * rate), 0.0f);
    }

    std::vector<float> voice() const { return TestSignals::sungContour (hz, rate, 3); }
};

double stepHz (double centsAboveD4)
{
    return NaturalTakes::rootD() * std::exp2 (centsAboveD4 / 1200.0);
}

} // namespace

// With Natural at 0 the engine is the engine as it was: its output over a sung voice, a phrase with vibrato
// and a trill is bit for bit the output recorded before Natural existed.
TEST (NaturalCorrection, AtZeroTheOutputIsBitIdenticalToBefore)
{
    struct Case
    {
        bool lowLatency;
        float retuneMs;
        std::uint64_t recorded; // the engine before Natural (commit 95bf62b), this same digest
    };
    const Case table[] = {
        {false, 5.0f, 0xe9971570191f01b3ull},
        {true, 5.0f, 0x38f880904f2244ecull},
        {false, 200.0f, 0x81662745efa23756ull},
    };
    std::vector<double> stepHzs;
    VoiceWithTruth::Voice voice;
    voice.vibratoCents = 80.0;
    voice.vibratoHz = 6.0;
    const std::vector<std::vector<float>> inputs = {
        TestSignals::sungVoice (rate, 3.0),
        VoiceWithTruth::phrase (rate, NaturalTakes::bayatiPhrase (stepHzs), 5, voice).samples,
        NaturalTakes::trill (rate, 0, 3, 8.0, 1.0, 10.0).samples,
    };
    for (const auto& c : table)
    {
        Fnv1aDigest digest;
        for (const auto& x : inputs)
        {
            BayatiRun run;
            run.lowLatency = c.lowLatency;
            run.retuneMs = c.retuneMs;
            digest.add (run.correct (x));
        }
        EXPECT_EQ (digest.value, c.recorded) << std::hex << "0x" << digest.value << "ull";
    }
}

namespace
{
/** The corrected pitch over [fromSeconds, toSeconds) of a take, in cents above a step (cents above D4). */
std::vector<double> correctedCents (const std::vector<float>& out, double fromSeconds, double toSeconds,
                                    double stepCents)
{
    return NaturalMeasure::centsTrack (out, rate, (std::size_t) (fromSeconds * rate),
                                       (std::size_t) (toSeconds * rate), stepHz (stepCents));
}
} // namespace

// Phrases at Natural 100 and the default speed, in both latency modes: what each must keep.
TEST (NaturalCorrection, PhrasesKeepTheirMovementAndLandTheirCentres)
{
    const double cycle = 1.0 / 6.0;
    for (bool lowLatency : {false, true})
    {
        SCOPED_TRACE (lowLatency ? "low latency" : "normal latency");
        BayatiRun run;
        run.lowLatency = lowLatency;
        run.natural = 1.0f;

        // A held E half-flat sung 30 cents sharp with a vibrato (+-40 cents at 6 Hz, and shallower, wider,
        // slower and faster ones): after its first cycles the whole vibrato passes (at least 90 % of its
        // spread) around a centre on the step (within 2 cents, over whole cycles).
        struct Vibrato
        {
            double depthCents, hz;
        };
        for (const Vibrato v :
             {Vibrato{40.0, 6.0}, Vibrato{60.0, 6.0}, Vibrato{25.0, 5.0}, Vibrato{50.0, 7.0}})
        {
            SCOPED_TRACE (testing::Message() << "+-" << v.depthCents << " c at " << v.hz << " Hz");
            const Sung sung ({{180.0, 1.4}}, v.depthCents, v.hz);
            const auto input = sung.voice();
            const auto out = run.correct (input);
            const double from = (double) sung.noteStarts[0] / rate + 0.45, to = from + 4.0 / v.hz;
            const auto in = correctedCents (input, from, to, 150.0);
            const auto corrected = correctedCents (out, from, to, 150.0);
            EXPECT_GE (NaturalMeasure::spread (corrected) / NaturalMeasure::spread (in), 0.9)
                << NaturalMeasure::spread (corrected) << " c of " << NaturalMeasure::spread (in) << " c";
            EXPECT_NEAR (NaturalMeasure::mean (corrected), 0.0, 2.0) << "sung " << NaturalMeasure::mean (in);
        }

        // Young notes, from their first cycle on: a note sung after a rest, and short notes after a glide (up
        // a fourth, down a tone), measured over the cycle that starts 0.1 s after the glide (the
        // note after a rest: 0.15 s after it starts). The whole vibrato passes around a centre on the step
        // there: the centre is known before a whole cycle of the note has been heard.
        struct Young
        {
            const char* name;
            std::vector<std::pair<double, double>> notes; // cents above D4, seconds
            double fromSeconds;                           // after the measured note's own pitch is reached
            double stepCents;
        };
        const Young youngNotes[] = {
            {"after a rest", {{665.0, 0.35}}, 0.15, 700.0},
            {"a fourth up", {{30.0, 0.6}, {460.0, 0.4}}, 0.1, 500.0},
            {"a tone down", {{530.0, 0.6}, {335.0, 0.4}}, 0.1, 300.0},
        };
        for (const auto& y : youngNotes)
        {
            SCOPED_TRACE (y.name);
            const Sung sung (y.notes, 40.0, 6.0);
            const auto input = sung.voice();
            const auto out = run.correct (input);
            const double from = (double) sung.noteStarts.back() / rate + y.fromSeconds, to = from + cycle;
            const auto in = correctedCents (input, from, to, y.stepCents);
            const auto corrected = correctedCents (out, from, to, y.stepCents);
            EXPECT_GE (NaturalMeasure::spread (corrected) / NaturalMeasure::spread (in), 0.9)
                << NaturalMeasure::spread (corrected) << " c of " << NaturalMeasure::spread (in) << " c";
            EXPECT_NEAR (NaturalMeasure::mean (corrected), 0.0, 2.0) << "sung " << NaturalMeasure::mean (in);
        }

        // An onset: before a cycle has been heard the note is corrected as before, onto its step (its first
        // cycle's mean within 10 cents: the tracker's first 30 ms pass as sung), not left 25 cents sharp,
        // where it was sung, until the centre is known.
        {
            const Sung sung ({{325.0, 0.8}}, 40.0, 6.0);
            const auto out = run.correct (sung.voice());
            const double from = (double) sung.noteStarts[0] / rate + 0.05;
            EXPECT_NEAR (NaturalMeasure::mean (correctedCents (out, from, from + cycle, 300.0)), 0.0, 10.0);
        }

        // A change of note smaller than the vibrato's swing: F sung 35 cents flat, then E half-flat sung 45
        // cents sharp, 70 cents lower, the change at four phases of the vibrato. The change is found as the
        // voice leaves the first note's vibrato, so the second note keeps its vibrato and lands from 0.1 s
        // after its glide.
        for (double firstSeconds : {0.6, 0.64, 0.68, 0.72})
        {
            SCOPED_TRACE (testing::Message() << "first note " << firstSeconds << " s");
            const Sung sung ({{265.0, firstSeconds}, {195.0, 0.6}}, 40.0, 6.0);
            const auto input = sung.voice();
            const auto out = run.correct (input);
            const double from = (double) sung.noteStarts[1] / rate + 0.1, to = from + 2.0 * cycle;
            const auto in = correctedCents (input, from, to, 150.0);
            const auto corrected = correctedCents (out, from, to, 150.0);
            EXPECT_GE (NaturalMeasure::spread (corrected) / NaturalMeasure::spread (in), 0.9)
                << NaturalMeasure::spread (corrected) << " c of " << NaturalMeasure::spread (in) << " c";
            EXPECT_NEAR (NaturalMeasure::mean (corrected), 0.0, 2.0) << "sung " << NaturalMeasure::mean (in);
        }

        // A leap from D sung 30 cents sharp to A sung 30 cents flat: the new note is not corrected with the
        // old one's centre (which would leave it 60 cents flat), its first cycle lands within 10 cents.
        {
            const Sung sung ({{30.0, 0.7}, {670.0, 0.7}}, 40.0, 6.0);
            const auto out = run.correct (sung.voice());
            const double from = (double) sung.noteStarts[1] / rate + 0.04;
            EXPECT_NEAR (NaturalMeasure::mean (correctedCents (out, from, from + cycle, 700.0)), 0.0, 10.0);
        }
    }
}

// Trills and a mordent on steps of Bayati on D, sung 10 cents sharp, at every Natural setting: the contour
// passes (correlation at least 0.97, depth within 10 %), and each note stays on its own step (the means of
// the upper and lower halves of the contour within 6 cents of their steps), never pulled between them.
TEST (NaturalCorrection, OrnamentsKeepTheirNotesOnTheirSteps)
{
    const NaturalTakes::Ornament ornaments[] = {
        NaturalTakes::trill (rate, 14, 16, 8.0, 1.0, 10.0), // A-Bb, a semitone
        NaturalTakes::trill (rate, 0, 3, 8.0, 1.0, 10.0),   // D-E half-flat, three quarter tones
        NaturalTakes::mordent (rate, 0, 3, 10.0),
    };
    for (float natural : {0.0f, 0.5f, 1.0f})
        for (bool lowLatency : {false, true})
            for (const auto& o : ornaments)
            {
                SCOPED_TRACE (testing::Message()
                              << o.name << " " << o.lowStepHz << "-" << o.highStepHz << " Hz, natural "
                              << natural << (lowLatency ? ", low latency" : ""));
                BayatiRun run;
                run.lowLatency = lowLatency;
                run.natural = natural;
                const auto out = run.correct (o.samples);
                const auto in = NaturalMeasure::centsTrack (o.samples, rate, o.start, o.end, o.lowStepHz);
                const auto corrected = NaturalMeasure::centsTrack (out, rate, o.start, o.end, o.lowStepHz);
                EXPECT_GE (NaturalMeasure::correlation (in, corrected), 0.97);
                EXPECT_NEAR (NaturalMeasure::extent (corrected) / NaturalMeasure::extent (in), 1.0, 0.1);

                const double upperCents = PitchMeasure::cents (o.highStepHz, o.lowStepHz);
                double lower = 0.0, upper = 0.0;
                int lowerCount = 0, upperCount = 0;
                for (double c : corrected)
                {
                    if (c < 0.25 * upperCents)
                        lower += c, ++lowerCount;
                    else if (c > 0.75 * upperCents)
                        upper += c, ++upperCount;
                }
                ASSERT_GT (lowerCount, 0);
                ASSERT_GT (upperCount, 0);
                EXPECT_NEAR (lower / lowerCount, 0.0, 6.0);
                EXPECT_NEAR (upper / upperCount, upperCents, 6.0);
            }
}

// Natural on, in blocks of every size: process() still never allocates.
TEST (NaturalCorrection, NeverAllocates)
{
    const auto x = NaturalTakes::trill (rate, 0, 3, 8.0, 0.5, 10.0).samples;
    PsolaShifter s;
    BayatiRun run;
    run.sampleRate = rate;
    run.natural = 1.0f;
    run.prepare (s, 4096);
    std::vector<float> buffer = x;
    AllocationGuard guard;
    std::size_t i = 0;
    for (int block : {1, 7, 64, 512, 4096})
        for (; i + (std::size_t) block <= buffer.size() && i < buffer.size() / 2 + (std::size_t) block * 20;
             i += (std::size_t) block)
            s.process (buffer.data() + i, block);
    s.process (buffer.data() + i, (int) (buffer.size() - i));
    EXPECT_EQ (guard.count(), 0u);
}
