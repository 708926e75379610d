#include "AllocationGuard.h"
#include "TestSignals.h"
#include "VoiceModel.h"
#include "VoiceWithTruth.h"
#include "engine/PeriodTracker.h"
#include "engine/TrackerRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

// The tracker on a sung voice in pink noise and with strong aspiration, against the voice's true pitch.
namespace
{
constexpr double rate = 44100.0;

/** What target selection sees after one analysis. */
struct Reading
{
    long long written;
    bool valid;
    double hz;
    bool changedByRules;
};

/** Runs a tracker over a take as the shifter does (an analysis every 3 ms). */
std::vector<Reading> track (const std::vector<float>& x, bool lowLatency, bool noiseRules,
                            unsigned int* ruleChanges = nullptr)
{
    TrackerRun run;
    run.prepare (rate, lowLatency);
    run.tracker.noiseRules = noiseRules;
    std::vector<Reading> readings;
    run.push (x.data(), (int) x.size(),
              [&] (const PeriodTracker& t, long long written)
              {
                  readings.push_back ({written, t.outputValid, rate / t.outputPeriod,
                                       t.lastNoiseRule != PeriodTracker::NoiseRule::none});
              });
    if (ruleChanges != nullptr)
        *ruleChanges = run.tracker.noiseRuleChanges;
    return readings;
}

/** A note held for about 1.5 s (three seeded lengths of the same pitch), without vibrato; breathy when
    aspirationDb > 0 (the aspiration that far below the voice). */
VoiceWithTruth::Take heldNote (double hz, double snrDb, double aspirationDb)
{
    VoiceWithTruth::Voice voice =
        aspirationDb > 0.0 ? VoiceWithTruth::breathyVoice (aspirationDb) : VoiceWithTruth::Voice{};
    voice.vibratoCents = 0.0;
    auto take = VoiceWithTruth::phrase (rate, {hz, hz, hz}, 5, voice);
    if (snrDb > 0.0)
        VoiceWithTruth::addPinkNoise (take, snrDb, 17);
    return take;
}

/** Valid readings in the middle of the held note (0.1 s in from either end, the window wholly inside) that
    lie within 50 cents of a whole multiple or fraction (2 .. 5) of the note, or an octave above it. */
struct WrongOctaves
{
    int analyses = 0, valid = 0, subharmonic = 0, octaveAbove = 0;
};

WrongOctaves wrongOctavesIn (const VoiceWithTruth::Take& take, const std::vector<Reading>& readings)
{
    const long long first = (long long) take.notes.front().start + 4410 + 1024;
    const long long last = (long long) take.notes.back().end - 4410;
    const double hz = take.notes.front().hz;
    WrongOctaves w;
    for (const auto& r : readings)
    {
        if (r.written < first || r.written > last)
            continue;
        ++w.analyses;
        if (!r.valid)
            continue;
        ++w.valid;
        const double cents = 1200.0 * std::log2 (r.hz / hz);
        for (int k = 2; k <= 5; ++k)
            w.subharmonic += std::abs (cents + 1200.0 * std::log2 (k)) < 50.0 ? 1 : 0;
        w.octaveAbove += std::abs (cents - 1200.0) < 50.0 ? 1 : 0;
    }
    return w;
}
} // namespace

TEST (PeriodTrackerNoiseRules, NoisyAndBreathyNotesKeepTheirOctave)
{
    struct Case
    {
        double hz;
        double snrDb;           // 0: no noise
        double aspirationDb;    // breathy: the aspiration this far below the voice; 0: not breathy
        bool faultWithoutRules; // whether the tracker without the rules shows sub-harmonics here (both modes)
        bool someRemain = false; // a few sub-harmonics remain: at most a quarter of those without the rules
    };
    const Case table[] = {
        {238.0, 20.0, 0.0, false}, // "a 238 Hz note at 20 dB SNR never reports 119, 79 or 60 Hz"
        {238.0, 10.0, 0.0, true},
        {330.0, 10.0, 0.0, true},
        {98.0, 20.0, 0.0, false}, // a low voice in noise is not taken for its octave or twelfth above
        {98.0, 0.0, 18.3, false},
        {238.0, 0.0, 18.3, false},
        {330.0, 0.0, 18.3, false},
        // Aspiration 10 dB below the voice: its noise, shaped by the formants, repeats better over two or
        // three periods than over one (worst where the first formant lies near 1.5 times the pitch).
        {470.0, 0.0, 10.0, true, true},
        {440.0, 0.0, 10.0, true, true},
        {370.0, 0.0, 10.0, true},
        {238.0, 0.0, 10.0, false},
        {98.0, 0.0, 10.0, false},
    };
    for (const auto& c : table)
    {
        const auto take = heldNote (c.hz, c.snrDb, c.aspirationDb);
        for (bool lowLatency : {false, true})
        {
            SCOPED_TRACE (testing::Message()
                          << c.hz << " Hz, "
                          << (c.aspirationDb > 0.0
                                  ? "aspiration " + std::to_string ((int) c.aspirationDb) + " dB"
                                  : "")
                          << (c.snrDb > 0.0 ? std::to_string ((int) c.snrDb) + " dB SNR" : "")
                          << (lowLatency ? ", low latency" : ""));
            const auto with = wrongOctavesIn (take, track (take.samples, lowLatency, true));
            EXPECT_GT (with.valid, 300);
            EXPECT_GE (with.valid, 0.95 * with.analyses) << "steady analyses voiced";
            EXPECT_EQ (with.octaveAbove, 0);
            if (!c.someRemain)
                EXPECT_EQ (with.subharmonic, 0);
            if (c.faultWithoutRules)
            {
                const auto without = wrongOctavesIn (take, track (take.samples, lowLatency, false));
                EXPECT_GT (without.subharmonic, 10) << "the case no longer shows the fault the rules remove";
                if (c.someRemain)
                    EXPECT_LE (4 * with.subharmonic, without.subharmonic);
            }
        }
    }
}

TEST (PeriodTrackerNoiseRules, UnvoicedSoundsStayUnvoiced)
{
    // Breath alone (aspiration through the vowel's formants, as in an "h"), a hiss (white noise high-passed,
    // as in an "s"), white noise and silence: however the rules judge the periods of noise, none of it is
    // voiced.
    const int n = (int) (1.0 * rate);
    const auto white = TestSignals::noise (n, 0.5f, 41);
    std::vector<float> aspiration ((size_t) n), hiss ((size_t) n);
    VoiceModel::Resonator f1 (700.0, 110.0, rate), f2 (1220.0, 120.0, rate), f3 (2600.0, 160.0, rate);
    for (int i = 0; i < n; ++i)
    {
        const double x = white[(size_t) i];
        aspiration[(size_t) i] = (float) (f1.process (x) + 0.6 * f2.process (x) + 0.3 * f3.process (x));
        hiss[(size_t) i] = (float) (x - (i > 0 ? (double) white[(size_t) i - 1] : 0.0));
    }
    VoiceModel::normaliseToHalfScale (aspiration);
    const std::pair<const char*, std::vector<float>> sounds[] = {
        {"breath", aspiration},
        {"hiss", hiss},
        {"white", white},
        {"silence", std::vector<float> ((size_t) n)}};
    for (const auto& [name, x] : sounds)
        for (bool lowLatency : {false, true})
        {
            const auto readings = track (x, lowLatency, true);
            const auto voiced =
                std::count_if (readings.begin(), readings.end(), [] (const Reading& r) { return r.valid; });
            EXPECT_EQ (voiced, 0) << name << (lowLatency ? ", low latency" : "");
        }
}

TEST (PeriodTrackerNoiseRules, TheRulesMarkTheAnalysesTheyChange)
{
    // In 10 dB of pink noise the rules change some analyses: each is flagged, and the flags add up to the
    // count. Without the rules nothing is flagged.
    const auto take = heldNote (238.0, 10.0, 0.0);
    for (bool lowLatency : {false, true})
    {
        unsigned int changes = 0;
        const auto readings = track (take.samples, lowLatency, true, &changes);
        const auto flagged = std::count_if (readings.begin(), readings.end(),
                                            [] (const Reading& r) { return r.changedByRules; });
        EXPECT_GT (flagged, 10) << "low latency " << lowLatency;
        EXPECT_EQ ((unsigned int) flagged, changes);
        const auto off = track (take.samples, lowLatency, false);
        EXPECT_TRUE (
            std::none_of (off.begin(), off.end(), [] (const Reading& r) { return r.changedByRules; }));
    }
}

TEST (PeriodTrackerNoiseRules, RealOctaveLeapsAreFollowedAsSoonAsBefore)
{
    // 200 Hz, an octave up, an octave down, and a twelfth up (600 Hz), each leap a 70 ms glide; clean and in
    // 20 dB of pink noise. Counting from the first analysis whose window lies wholly on the new note, the
    // output reaches it (within 50 cents) within eight analyses (continuity holds a candidate for up to
    // seven, the median of three needs one more), and no later than without the rules.
    VoiceWithTruth::Voice voice;
    voice.vibratoCents = 0.0;
    const auto clean = VoiceWithTruth::phrase (rate, {200.0, 400.0, 200.0, 600.0, 200.0}, 9, voice);
    auto noisy = clean;
    VoiceWithTruth::addPinkNoise (noisy, 20.0, 3);

    const auto analysesToFollow =
        [] (const VoiceWithTruth::Take& take, const std::vector<Reading>& readings, size_t note)
    {
        const long long settled = (long long) take.notes[note].start + 1024;
        int count = 0;
        for (const auto& r : readings)
        {
            if (r.written < settled)
                continue;
            ++count;
            if (r.valid && std::abs (1200.0 * std::log2 (r.hz / take.notes[note].hz)) < 50.0)
                return count;
        }
        return 1000;
    };
    const VoiceWithTruth::Take* takes[] = {&clean, &noisy};
    for (const VoiceWithTruth::Take* take : takes)
    {
        for (bool lowLatency : {false, true})
        {
            const auto with = track (take->samples, lowLatency, true);
            const auto without = track (take->samples, lowLatency, false);
            for (size_t note = 1; note < take->notes.size(); ++note)
            {
                SCOPED_TRACE (testing::Message()
                              << (take == &clean ? "clean" : "20 dB SNR") << ", leap to "
                              << take->notes[note].hz << " Hz" << (lowLatency ? ", low latency" : ""));
                const int n = analysesToFollow (*take, with, note);
                EXPECT_LE (n, 8);
                EXPECT_LE (n, std::max (1, analysesToFollow (*take, without, note)));
            }
        }
    }
}

TEST (PeriodTrackerNoiseRules, TheRulesNeverAllocate)
{
    const auto take = heldNote (238.0, 10.0, 0.0);
    for (bool lowLatency : {false, true})
    {
        PeriodTracker t;
        t.prepare (rate, 70.0, 1000.0);
        t.refHoldLimit = 666;
        t.lowLatency = lowLatency;
        std::vector<float> history (65536, 0.0f);
        long long written = 0;
        AllocationGuard guard;
        for (float v : take.samples)
        {
            history[(size_t) (written & 0xffff)] = v;
            ++written;
            t.pushSample (v);
            if (written % 132 == 0)
                t.analyse (history.data(), 0xffff, written);
        }
        EXPECT_EQ (guard.count(), 0u);
        EXPECT_GT (t.noiseRuleChanges, 10u) << "the rules should have run";
    }
}

TEST (PeriodTrackerNoiseRules, ALoneJumpToAMultipleOrAnOctaveAboveNeverReachesTheOutput)
{
    // A steady 330 Hz tone. One analysis sees another tone instead (its decimated ring and its full-rate
    // history both, taken from a second tracker fed that tone in step), at 2, 3 or 4 times the period or an
    // octave above. That analysis accepts the jumped period; the output stays on the tone throughout.
    const double hz = 330.0;
    const int n = (int) (0.5 * rate);
    const auto tone = TestSignals::harmonicTone (hz, rate, n);
    for (double ratio : {0.5, 2.0, 3.0, 4.0}) // period ratios
    {
        const auto other = TestSignals::harmonicTone (hz / ratio, rate, n);
        for (bool lowLatency : {false, true})
        {
            SCOPED_TRACE (testing::Message()
                          << "jump to " << ratio << " x the period" << (lowLatency ? ", low latency" : ""));
            PeriodTracker t, donor;
            for (PeriodTracker* p : {&t, &donor})
            {
                p->prepare (rate, 70.0, 1000.0);
                p->refHoldLimit = 666;
                p->lowLatency = lowLatency;
            }
            std::vector<float> history (65536, 0.0f), otherHistory (65536, 0.0f);
            const int jumpAt = 100; // analyses
            int analyses = 0, outputs = 0;
            double jumpedPeriod = 0.0, worstCents = 0.0;
            for (int i = 0; i < n; ++i)
            {
                history[(size_t) i] = tone[(size_t) i];
                otherHistory[(size_t) i] = other[(size_t) i];
                t.pushSample (tone[(size_t) i]);
                donor.pushSample (other[(size_t) i]);
                if ((i + 1) % 132 != 0)
                    continue;
                if (++analyses == jumpAt)
                {
                    const auto ring = t.ring;
                    const int ringPos = t.ringPos;
                    t.ring = donor.ring;
                    t.ringPos = donor.ringPos;
                    t.analyse (otherHistory.data(), 0xffff, i + 1);
                    t.ring = ring;
                    t.ringPos = ringPos;
                    jumpedPeriod = t.acceptedPeriod;
                }
                else
                {
                    t.analyse (history.data(), 0xffff, i + 1);
                }
                if (analyses > 10 && t.outputValid)
                {
                    ++outputs;
                    worstCents =
                        std::max (worstCents, std::abs (1200.0 * std::log2 (rate / t.outputPeriod / hz)));
                }
            }
            EXPECT_NEAR (jumpedPeriod / (rate / hz), ratio, 0.02 * ratio) << "the fixture should make a jump";
            EXPECT_GT (outputs, 140);
            EXPECT_LT (worstCents, 5.0);
        }
    }
}

TEST (PeriodTrackerNoiseRules, BreathyNotesKeepTheirCentre)
{
    // A note is corrected by what the tracker reads over it, so readings that stray for tens of milliseconds
    // move a short note's centre. Held notes with aspiration 10 dB below the voice (and in pink noise, 10
    // dB), normal latency: the readings' mean over every 0.2 s of the note (the stretch over which the
    // shortest notes of a phrase are measured) lies within 4 cents of the truth. Measured over the period
    // alone, breath left stretches 4.5-5.7 cents off at 196-300 Hz.
    struct Case
    {
        double hz;
        double snrDb;        // 0: no noise
        double aspirationDb; // 0: not breathy
    };
    const Case table[] = {
        {147.0, 0.0, 10.0}, {196.0, 0.0, 10.0}, {226.0, 0.0, 10.0}, {300.0, 0.0, 10.0},
        {330.0, 0.0, 10.0}, {238.0, 10.0, 0.0}, {330.0, 10.0, 0.0},
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (testing::Message()
                      << c.hz << " Hz, " << (c.aspirationDb > 0.0 ? "aspiration" : "pink noise")
                      << " 10 dB below the voice");
        const auto take = heldNote (c.hz, c.snrDb, c.aspirationDb);
        const auto readings = track (take.samples, false, true);
        // Each reading against the truth at its window's centre (a hop later: the median of three).
        const long long first = (long long) take.notes.front().start + 4410 + 1024;
        const long long last = (long long) take.notes.back().end - 4410;
        std::vector<double> cents;
        for (const auto& r : readings)
            if (r.written >= first && r.written <= last && r.valid)
                cents.push_back (1200.0 * std::log2 (r.hz / take.hz[(size_t) (r.written - 512 - 132)]));
        const size_t stretch = (size_t) (0.2 * rate / 132);
        ASSERT_GT (cents.size(), 3 * stretch);
        double worst = 0.0, sum = 0.0;
        for (size_t i = 0; i < cents.size(); ++i)
        {
            sum += cents[i];
            if (i >= stretch)
                sum -= cents[i - stretch];
            if (i + 1 >= stretch)
                worst = std::max (worst, std::abs (sum / (double) stretch));
        }
        EXPECT_LE (worst, 4.5) << "mean "
                               << std::accumulate (cents.begin(), cents.end(), 0.0) / (double) cents.size();
    }
}
