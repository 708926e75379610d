#include "NaturalTakes.h"
#include "SungNoteScore.h"
#include "TranscribeRun.h"
#include "VoiceWithTruth.h"

#include <gtest/gtest.h>

#include <cmath>

// The sung notes of the engine's own analyses on synthetic sung takes whose notes are known: every note on
// its step, starting within 30 ms of where the voice reaches it, bent within 2 cents of the step's pitch; a
// vibrato or an ornament never splits a note.

namespace
{
constexpr double phraseRate = 44100.0;

std::vector<double> keyCentsOf (const std::vector<double>& hz)
{
    std::vector<double> c;
    for (double f : hz)
        c.push_back (NotePitch::keyCents (f, 440.0));
    return c;
}
} // namespace

TEST (SungPhraseNotes, EveryNoteOnItsStepInTime)
{
    struct Condition
    {
        const char* name;
        double vibratoCents; ///< peak to peak
        double noiseDb;      ///< pink noise this far below the voice; 0 for none
        bool breathy = false;
    };
    const Condition conditions[] = {{"clean", 30.0, 0.0},
                                    {"vibrato +-40 cents", 80.0, 0.0},
                                    {"noise 20 dB", 80.0, 20.0},
                                    {"breathy", 80.0, 0.0, true}};
    for (const auto& c : conditions)
        for (bool low : {false, true})
        {
            SCOPED_TRACE (std::string (c.name) + (low ? ", low latency" : ""));
            std::vector<double> stepHz;
            auto voice = c.breathy ? VoiceWithTruth::breathyVoice() : VoiceWithTruth::Voice{};
            voice.vibratoCents = c.vibratoCents;
            voice.vibratoHz = 6.0;
            auto take = VoiceWithTruth::phrase (phraseRate, NaturalTakes::bayatiPhrase (stepHz), 5, voice);
            if (c.noiseDb > 0.0)
                VoiceWithTruth::addPinkNoise (take, c.noiseDb, 11);
            TranscribeRun run;
            run.lowLatency = low;
            const auto notes = run.transcribe (take.samples);
            const auto s = SungNoteScore::of (take, keyCentsOf (stepHz), notes);

            EXPECT_TRUE (notes.rangeStatedFirst);
            EXPECT_EQ (s.found, s.sung);
            EXPECT_EQ (s.rightStep, s.sung);
            EXPECT_EQ (s.splits, 0);
            EXPECT_EQ (s.extra, 0);
            EXPECT_LE (s.worstOnsetMs, 30.0) << "mean " << s.meanOnsetMs << " ms";
            EXPECT_LE (s.worstBendCents, 2.0);
        }
}

TEST (SungPhraseNotes, OrnamentsStayInTheirNote)
{
    const NaturalTakes::Ornament takes[] = {
        NaturalTakes::trill (phraseRate, 14, 16, 8.0, 1.0, 10.0), // A-Bb, a semitone
        NaturalTakes::trill (phraseRate, 0, 3, 8.0, 1.0, 10.0),   // D-E half-flat, three quarter tones
        NaturalTakes::mordent (phraseRate, 0, 3, 10.0),
    };
    for (const auto& o : takes)
        for (bool low : {false, true})
        {
            SCOPED_TRACE (std::string (o.name) + (low ? ", low latency" : ""));
            TranscribeRun run;
            run.lowLatency = low;
            const auto notes = run.transcribe (o.samples);
            ASSERT_EQ (notes.notes.size(), 1u);
            const auto firstVoiced = (std::int64_t) (
                std::find_if (o.hz.begin(), o.hz.end(), [] (float f) { return f > 0.0f; }) - o.hz.begin());
            EXPECT_NEAR (notes.notes[0].keyCents(), NotePitch::keyCents (o.lowStepHz, 440.0), 2.0);
            EXPECT_NEAR ((double) (notes.notes[0].start - firstVoiced) / phraseRate * 1000.0, 0.0, 30.0);
        }
}
