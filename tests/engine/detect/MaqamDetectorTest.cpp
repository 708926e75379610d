#include "AllocationGuard.h"
#include "MaqamTakes.h"
#include "TestSignals.h"
#include "engine/detect/TrackedDetection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr double c0Hz = 16.351597831287414;

/** A small catalogue of its own: a few families, a shared step set (Kurd and Hijazkar Kurd) and a
    Sikah entry whose tonic is the degree at 1150 cents. */
enum Entry
{
    rast,
    bayati,
    hijaz,
    nahawand,
    kurd,
    hijazkarKurd,
    sikah,
    ajam,
    numEntries
};

std::vector<Detect::ScaleEntry> catalogue()
{
    const std::vector<std::vector<double>> degrees = {
        {0, 200, 350, 500, 700, 900, 1050},    {0, 150, 300, 500, 700, 800, 1000},
        {0, 100, 400, 500, 700, 800, 1000},    {0, 200, 300, 500, 700, 800, 1000, 1100},
        {0, 100, 300, 500, 700, 800, 1000},    {0, 100, 300, 500, 700, 800, 1000},
        {100, 300, 500, 650, 800, 1000, 1150}, {0, 200, 400, 500, 700, 900, 1100},
    };
    std::vector<Detect::ScaleEntry> out (degrees.size());
    for (size_t i = 0; i < degrees.size(); ++i)
    {
        for (double c : degrees[i])
            out[i].cents[out[i].numDegrees++] = c;
        out[i].tonicCents = i == sikah ? 1150.0 : 0.0;
    }
    return out;
}

MaqamTakes::Spec takeOf (int entry, double tonicHz, double seconds, std::uint32_t seed,
                         double scatterCents = 15.0)
{
    const auto entries = catalogue();
    MaqamTakes::Spec spec;
    spec.degreeCents.assign (entries[(size_t) entry].cents,
                             entries[(size_t) entry].cents + entries[(size_t) entry].numDegrees);
    spec.tonicCents = entries[(size_t) entry].tonicCents;
    spec.tonicHz = tonicHz;
    spec.seconds = seconds;
    spec.seed = seed;
    spec.scatterCents = scatterCents;
    return spec;
}

Detect::Result detect (const std::vector<float>& audio, double sampleRate = 44100.0)
{
    const auto entries = catalogue();
    TrackedDetection detection;
    detection.prepare (entries.data(), (int) entries.size(), sampleRate);
    detection.push (audio.data(), (int) audio.size());
    return detection.finish();
}

double circularCents (double a, double b)
{
    return std::remainder (a - b, 1200.0);
}

bool holds (const Detect::Candidate& c, int entry)
{
    return std::find (c.entries, c.entries + c.numEntries, entry) != c.entries + c.numEntries;
}
} // namespace

// Takes in different maqamat at tonics off the A440 grid: the best candidate is the right step set
// with its tonic within 25 cents (the pitch-class tolerance the accuracy goal uses).
TEST (MaqamDetector, FindsStepSetAndTonicOfSungTakes)
{
    const struct
    {
        int entry;
        double tonicHz;
        std::uint32_t seed;
    } cases[] = {
        {rast, 131.7, 11}, {bayati, 297.1, 12}, {hijaz, 221.0, 13}, {nahawand, 183.4, 14},
        {ajam, 352.2, 15}, {sikah, 246.0, 16},  {bayati, 92.5, 17},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "entry " << c.entry << " at " << c.tonicHz << " Hz");
        const auto result = detect (MaqamTakes::render (takeOf (c.entry, c.tonicHz, 40.0, c.seed)));
        ASSERT_GT (result.numCandidates, 0);
        const auto& best = result.candidates[0];
        EXPECT_TRUE (holds (best, c.entry)) << "got entry " << best.entries[0];
        const double truePitchClass = std::fmod (1200.0 * std::log2 (c.tonicHz / c0Hz), 1200.0);
        EXPECT_LE (std::abs (circularCents (best.tonicCents, truePitchClass)), 25.0);
        EXPECT_GT (best.confidence, 0.0);
        EXPECT_LE (best.confidence, 1.0);
        for (int i = 1; i < result.numCandidates; ++i)
            EXPECT_LE (result.candidates[i].score, result.candidates[i - 1].score);
    }
}

// An accurately sung take at A4 = 431 Hz: the root and tuning put its tonic on the step within 2
// cents, and the measured intonation of every sung step is near 0.
TEST (MaqamDetector, MeasuresTuningOffA440)
{
    const double tuningHz = 431.0;
    const double tonicHz = tuningHz * std::exp2 ((2.0 - 9.0 - 12.0) / 12.0); // D3 at A4 = 431
    const auto result = detect (MaqamTakes::render (takeOf (hijaz, tonicHz, 40.0, 21, 0.0)));
    ASSERT_GT (result.numCandidates, 0);
    const auto& best = result.candidates[0];
    ASSERT_TRUE (holds (best, hijaz));
    EXPECT_EQ (best.root, 2);
    EXPECT_NEAR (1200.0 * std::log2 (best.tuningHz / tuningHz), 0.0, 2.0);
    EXPECT_NEAR (1200.0 * std::log2 (best.tonicHz / tonicHz), 0.0, 2.0); // in the octave it was sung
    int measured = 0;
    for (int k = 0; k < Detect::numSteps; ++k)
    {
        EXPECT_TRUE (best.stepEnabled[k] || !best.intonation[k].measured) << "step " << k;
        if (best.intonation[k].measured)
        {
            ++measured;
            EXPECT_NEAR (best.intonation[k].cents, 0.0, 6.0) << "step " << k; // vibrato and glide leftovers
            EXPECT_GT (best.intonation[k].count, 0);
        }
    }
    EXPECT_GE (measured, 5);
}

// Sikah's tonic is the degree a quarter tone below the root: a Sikah take on E half-flat (A4 = 440)
// proposes root E and tuning 440.
TEST (MaqamDetector, SikahTonicLiesAQuarterToneBelowTheRoot)
{
    const double eHalfFlatHz = 440.0 * std::exp2 ((4.0 - 9.0 - 0.5) / 12.0); // 320.2 Hz
    const auto result = detect (MaqamTakes::render (takeOf (sikah, eHalfFlatHz, 40.0, 31, 0.0)));
    ASSERT_GT (result.numCandidates, 0);
    const auto& best = result.candidates[0];
    ASSERT_TRUE (holds (best, sikah));
    EXPECT_EQ (best.root, 4);
    EXPECT_NEAR (1200.0 * std::log2 (best.tuningHz / 440.0), 0.0, 2.0);
    EXPECT_NEAR (1200.0 * std::log2 (best.tonicHz / eHalfFlatHz), 0.0, 2.0);
    EXPECT_TRUE (best.stepEnabled[23]);
    EXPECT_FALSE (best.stepEnabled[0]);
}

// Entries with the same steps and tonic are one candidate carrying both names, never two.
TEST (MaqamDetector, SharedStepSetIsOneCandidateWithAllNames)
{
    const auto result = detect (MaqamTakes::render (takeOf (kurd, 246.9, 40.0, 41)));
    ASSERT_GT (result.numCandidates, 0);
    const auto& best = result.candidates[0];
    ASSERT_EQ (best.numEntries, 2);
    EXPECT_EQ (best.entries[0], kurd);
    EXPECT_EQ (best.entries[1], hijazkarKurd);
    for (int i = 1; i < result.numCandidates; ++i)
        EXPECT_FALSE (holds (result.candidates[i], kurd) || holds (result.candidates[i], hijazkarKurd));
}

// Too little to decide: a short take, silence and noise propose nothing.
TEST (MaqamDetector, ProposesNothingWithoutEnoughStablePitch)
{
    const double rate = 44100.0;
    const auto sung = MaqamTakes::render (takeOf (rast, 200.0, 20.0, 51));
    const struct
    {
        const char* name;
        std::vector<float> audio;
    } cases[] = {
        {"3 s of singing", std::vector<float> (sung.begin(), sung.begin() + (long) (3 * rate))},
        {"silence", std::vector<float> ((size_t) (20 * rate), 0.0f)},
        {"white noise", TestSignals::noise ((int) (20 * rate), 0.3f, 52)},
    };
    for (const auto& c : cases)
        EXPECT_EQ (detect (c.audio, rate).numCandidates, 0) << c.name;
}

// Live: with evaluation spread over the analyses, feeding a whole take allocates nothing, and the
// published result agrees with an offline evaluation of the same take.
TEST (MaqamDetector, LiveEvaluationAllocatesNothingAndAgreesWithOffline)
{
    const auto audio = MaqamTakes::render (takeOf (bayati, 210.0, 30.0, 61));
    const auto entries = catalogue();
    TrackedDetection live;
    live.prepare (entries.data(), (int) entries.size(), 44100.0);
    live.detector.liveEvaluation = true;
    std::uint32_t rounds = live.detector.result().round;
    {
        AllocationGuard guard;
        for (size_t i = 0; i < audio.size(); i += 512)
            live.push (audio.data() + i, (int) std::min<size_t> (512, audio.size() - i));
        EXPECT_EQ (guard.count(), 0u);
    }
    const auto& published = live.detector.result();
    EXPECT_GT (published.round, rounds + 10); // many rounds, each bounded
    ASSERT_GT (published.numCandidates, 0);
    const auto offline = detect (audio);
    ASSERT_GT (offline.numCandidates, 0);
    EXPECT_EQ (published.candidates[0].entries[0], offline.candidates[0].entries[0]);
    EXPECT_NEAR (circularCents (published.candidates[0].tonicCents, offline.candidates[0].tonicCents), 0.0,
                 5.0);

    live.detector.reset(); // a new detection starts empty
    EXPECT_EQ (live.detector.result().numCandidates, 0);
    EXPECT_EQ (live.detector.result().stableSeconds, 0.0);
}

// Live rounds publish exactly what an offline evaluation of the same evidence gives (the live path
// only spreads the same work out), a new full result at least every few seconds while singing, and no
// more rounds once nothing new is heard.
TEST (MaqamDetector, LiveRoundsMatchOfflineAndRunOnlyForNewEvidence)
{
    const auto entries = catalogue();
    const auto audio = MaqamTakes::render (takeOf (hijaz, 180.0, 24.0, 17));
    const std::vector<float> silence (44100 * 8, 0.0f);
    TrackedDetection live, offline;
    live.prepare (entries.data(), (int) entries.size(), 44100.0);
    offline.prepare (entries.data(), (int) entries.size(), 44100.0);
    live.detector.liveEvaluation = true;

    double lastFullSeconds = -1.0, longestGapSeconds = 0.0;
    std::uint32_t round = live.detector.result().round;
    auto feed = [&] (const std::vector<float>& samples, double startSeconds)
    {
        for (size_t i = 0; i < samples.size(); i += 512)
        {
            const int n = (int) std::min<size_t> (512, samples.size() - i);
            live.push (samples.data() + i, n);
            offline.push (samples.data() + i, n);
            const auto& r = live.detector.result();
            if (r.round != round && r.numCandidates > 0)
            {
                const double now = startSeconds + (double) i / 44100.0;
                if (lastFullSeconds >= 0.0)
                    longestGapSeconds = std::max (longestGapSeconds, now - lastFullSeconds);
                lastFullSeconds = now;
            }
            round = r.round;
        }
    };
    feed (audio, 0.0);
    ASSERT_GT (lastFullSeconds, 0.0);
    EXPECT_LT (longestGapSeconds, 8.0); // a round starts every 5 s and takes about 1.5 s

    // The last note and its phrase ending are counted early in the silence; one more round runs on them.
    feed (silence, (double) audio.size() / 44100.0);
    const auto roundsSoFar = live.detector.result().round;
    feed (silence, 0.0);
    EXPECT_EQ (live.detector.result().round, roundsSoFar);

    const auto& got = live.detector.result();
    const auto& expected = offline.detector.evaluate();
    ASSERT_GT (expected.numCandidates, 0);
    ASSERT_EQ (got.numCandidates, expected.numCandidates);
    EXPECT_EQ (got.stableSeconds, expected.stableSeconds);
    EXPECT_EQ (got.restingNotes, expected.restingNotes);
    for (int i = 0; i < expected.numCandidates; ++i)
    {
        const auto &a = got.candidates[i], &b = expected.candidates[i];
        EXPECT_EQ (a.entries[0], b.entries[0]) << i;
        EXPECT_EQ (a.score, b.score) << i;
        EXPECT_EQ (a.confidence, b.confidence) << i;
        EXPECT_EQ (a.tonicHz, b.tonicHz) << i;
        EXPECT_EQ (a.tuningHz, b.tuningHz) << i;
        EXPECT_EQ (a.root, b.root) << i;
        for (int k = 0; k < Detect::numSteps; ++k)
        {
            EXPECT_EQ (a.intonation[k].measured, b.intonation[k].measured) << i << " step " << k;
            EXPECT_EQ (a.intonation[k].cents, b.intonation[k].cents) << i << " step " << k;
            EXPECT_EQ (a.intonation[k].count, b.intonation[k].count) << i << " step " << k;
        }
    }
}

namespace
{
/** Small phrase models fed straight to the detector as tracker analyses (3 ms apart): each note glides
    in over 40 ms and is held with a light vibrato (or, ornamented, a wide regular oscillation); each
    phrase ends with half a second of silence. Cents are above the tonic. */
struct PhraseModel
{
    std::vector<std::vector<std::pair<double, double>>> phrases; // (cents, seconds) per note
    double ornamentCents = 0.0;                                  // half the swing of a 6 Hz oscillation
};

constexpr double analysesPerSecond = 1000.0 / 3.0;

std::vector<double> analysesOf (const PhraseModel& model, double tonicHz)
{
    std::vector<double> hz;
    double previous = model.phrases.front().front().first;
    for (const auto& phrase : model.phrases)
    {
        for (const auto& [cents, seconds] : phrase)
        {
            const int n = (int) (seconds * analysesPerSecond);
            for (int i = 0; i < n; ++i)
            {
                const double t = i / analysesPerSecond;
                const double glide = std::min (1.0, t / 0.04);
                const double swing = model.ornamentCents > 0.0 ? model.ornamentCents : 15.0;
                const double rate = model.ornamentCents > 0.0 ? 6.0 : 5.5;
                const double c = previous + (cents - previous) * glide + swing * std::sin (6.2832 * rate * t);
                hz.push_back (tonicHz * std::exp2 (c / 1200.0));
            }
            previous = cents;
        }
        hz.insert (hz.end(), (size_t) (0.5 * analysesPerSecond), 0.0);
    }
    return hz;
}

Detect::Result detectAnalyses (const std::vector<double>& hz)
{
    const auto entries = catalogue();
    MaqamDetector detector;
    detector.prepare (entries.data(), (int) entries.size(), analysesPerSecond);
    for (double f : hz)
        detector.push (f, f > 0.0 ? 0.9 : 0.0);
    detector.finishTake();
    return detector.evaluate();
}

std::vector<std::pair<double, double>> notes (std::initializer_list<double> cents, double seconds,
                                              double lastSeconds)
{
    std::vector<std::pair<double, double>> out;
    for (double c : cents)
        out.push_back ({c, seconds});
    out.back().second = lastSeconds;
    return out;
}

/** Bayati whose upper phrases rest on the dominant (700) and hover there, as a seyir does; only the
    close of the take descends to the tonic. The dominant is the most frequent note. */
PhraseModel dominantResting()
{
    PhraseModel m;
    m.phrases.push_back (notes ({0, 150, 300, 500, 700, 800, 1000, 800, 700}, 0.35, 1.5));
    for (int r = 0; r < 4; ++r)
    {
        m.phrases.push_back (notes ({500, 700, 800, 700, 500, 700}, 0.4, 1.6));
        m.phrases.push_back (notes ({1000, 800, 700, 800, 1000, 1200, 1000, 800, 700}, 0.3, 1.8));
        m.phrases.push_back (notes ({300, 500, 700, 800, 700}, 0.4, 1.4));
    }
    m.phrases.push_back (notes ({700, 500, 300, 150, 300, 150, 0}, 0.4, 2.5));
    return m;
}

/** Nahawand whose melody descends a fourth below its qarar and dwells there (the G below C held a
    second), as many performances do, while its phrases rest on the dominant (the same G an octave up)
    and the third; only the close comes to rest on the tonic, and it, not the bottom of the range,
    names it. */
PhraseModel descendsBelowItsQarar()
{
    PhraseModel m;
    for (int r = 0; r < 4; ++r)
    {
        auto down = notes ({0, -100, -300, -500, -300, -100, 0, 200, 300, 500, 700}, 0.4, 1.6);
        down[3].second = 1.2;
        m.phrases.push_back (down);
        m.phrases.push_back (notes ({700, 800, 1000, 1100, 1200, 1000, 800, 700}, 0.3, 1.6));
        auto again = notes ({300, 200, 0, -100, -300, -500, -300, -100, 0, 200, 300}, 0.35, 1.6);
        again[5].second = 1.0;
        m.phrases.push_back (again);
    }
    m.phrases.push_back (notes ({700, 500, 300, 200, 0}, 0.4, 2.5));
    return m;
}
} // namespace

// Phrase models and the answer each must give: the tonic where a musician hears it (not on the
// dominant the upper phrases rest on, not on the lower fourth a melody dwells on when its close says
// otherwise), ornaments counted at their centre, and no maqam from a take that sang too few pitch
// classes to show one.
TEST (MaqamDetector, PhraseModelsGiveTheAnswerAMusicianWould)
{
    PhraseModel tonicResting;
    for (int r = 0; r < 5; ++r)
    {
        tonicResting.phrases.push_back (notes ({0, 200, 350, 500, 700, 500, 350, 200, 0}, 0.35, 1.2));
        tonicResting.phrases.push_back (
            notes ({700, 900, 1050, 1200, 1050, 900, 700, 500, 350, 0}, 0.3, 1.2));
    }
    PhraseModel ornamented;
    for (int r = 0; r < 5; ++r)
        ornamented.phrases.push_back (
            notes ({0, 100, 400, 500, 700, 800, 1000, 800, 700, 500, 400, 100, 0}, 0.6, 1.5));
    ornamented.ornamentCents = 80.0;
    PhraseModel twoPitchClasses;
    twoPitchClasses.phrases.push_back (notes ({0, 200, 0, 200, 0, 200, 0, 200, 0, 200, 0}, 0.8, 2.0));

    const struct
    {
        const char* name;
        PhraseModel model;
        int entry; // -1: no maqam may be given
    } cases[] = {
        {"dominant-resting Bayati", dominantResting(), bayati},
        {"tonic-resting Rast", tonicResting, rast},
        {"ornamented Hijaz (+-80 c at 6 Hz)", ornamented, hijaz},
        {"two pitch classes", twoPitchClasses, -1},
        {"Nahawand descending a fourth below its qarar", descendsBelowItsQarar(), nahawand},
    };
    const double tonicHz = 196.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = detectAnalyses (analysesOf (c.model, tonicHz));
        ASSERT_GT (result.numCandidates, 0);
        const auto& best = result.candidates[0];
        if (c.entry < 0)
        {
            EXPECT_TRUE (result.scaleIncomplete);
            EXPECT_TRUE (result.uncertain);
            EXPECT_EQ (best.confidence, 0.0);
            int missing = 0;
            for (bool m : result.missingSteps)
                missing += m ? 1 : 0;
            EXPECT_GE (missing, best.numEntries > 0 ? 3 : 0);
            continue;
        }
        EXPECT_NEAR (std::remainder (1200.0 * std::log2 (best.tonicHz / tonicHz), 1200.0), 0.0, 25.0)
            << "tonic " << best.tonicHz << " Hz";
        EXPECT_TRUE (holds (best, c.entry)) << "got entry " << best.entries[0];
        EXPECT_FALSE (result.scaleIncomplete);
        EXPECT_GT (result.stableSeconds, 10.0);
    }
}

// The tonic's confidence is how far the cues agree on it: a take whose endings, close, range and
// scale all name one tonic is given it with confidence; the same melody closing on its fifth has a cue
// against whatever tonic it proposes, and reads less sure (and below the bar, uncertain).
TEST (MaqamDetector, TonicConfidenceFallsWhenTheCuesDisagree)
{
    PhraseModel agreeing; // 32 s of steady pitch: the evidence is 0.96
    for (int r = 0; r < 8; ++r)
        agreeing.phrases.push_back (notes ({0, 200, 350, 500, 700, 500, 350, 200, 0}, 0.35, 1.2));
    PhraseModel closingOnTheFifth = agreeing;
    closingOnTheFifth.phrases.push_back (notes ({0, 200, 350, 500, 700}, 0.35, 2.5));

    const auto sure = detectAnalyses (analysesOf (agreeing, 196.0));
    const auto torn = detectAnalyses (analysesOf (closingOnTheFifth, 196.0));
    ASSERT_GT (sure.numCandidates, 0);
    ASSERT_GT (torn.numCandidates, 0);
    EXPECT_NEAR (std::remainder (1200.0 * std::log2 (sure.candidates[0].tonicHz / 196.0), 1200.0), 0.0, 25.0);
    EXPECT_GE (sure.candidates[0].tonicConfidence, 0.8);
    EXPECT_FALSE (sure.uncertain);
    EXPECT_LT (torn.candidates[0].tonicConfidence, sure.candidates[0].tonicConfidence - 0.1)
        << "tonic " << torn.candidates[0].tonicHz << " Hz";
    EXPECT_EQ (torn.uncertain, torn.candidates[0].tonicConfidence < MaqamDetector{}.uncertainBelow);
}

// The tonic's octave is the one the singer uses most, and no tonic lies below 50 Hz, even for pitches
// the tracker would never report.
TEST (MaqamDetector, TonicLiesInTheOctaveSungMostAndNeverBelow50Hz)
{
    PhraseModel lowNotes; // mostly the octave above the tonic, a few notes below it
    for (int r = 0; r < 5; ++r)
        lowNotes.phrases.push_back (
            notes ({0, 200, 350, 500, 700, 900, 700, 500, -300, -500, -300, 0}, 0.4, 1.2));
    const struct
    {
        double tonicHz, expectedHz;
    } cases[] = {{110.0, 110.0}, {220.0, 220.0}, {36.0, 72.0}, {24.0, 96.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "tonic " << c.tonicHz << " Hz");
        const auto result =
            detectAnalyses (analysesOf (c.tonicHz < 50.0 ? dominantResting() : lowNotes, c.tonicHz));
        ASSERT_GT (result.numCandidates, 0);
        for (int i = 0; i < result.numCandidates; ++i)
            EXPECT_GE (result.candidates[i].tonicHz, 50.0) << "candidate " << i;
        EXPECT_NEAR (1200.0 * std::log2 (result.candidates[0].tonicHz / c.expectedHz), 0.0, 25.0);
    }
}

// push() takes any double: values no tracker reports are unvoiced, never an index out of the
// histograms (a frequency below 16 Hz once wrote out of bounds), and never a proposal.
TEST (MaqamDetector, PushIgnoresAnyDoubleItCannotUse)
{
    const double inf = std::numeric_limits<double>::infinity(),
                 nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {nan,
                             inf,
                             -inf,
                             1.0e-300,
                             1.0e300,
                             -1.0,
                             0.0,
                             4.9e-324,
                             10.0,
                             19.9,
                             5000.1,
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max()};
    const double confidences[] = {nan, inf, -inf, 1.0e300, -1.0, 0.9};
    const auto entries = catalogue();
    MaqamDetector detector;
    detector.prepare (entries.data(), (int) entries.size(), analysesPerSecond);
    detector.liveEvaluation = true;
    for (double v : values)
        for (double c : confidences)
            for (int i = 0; i < 400; ++i)
                detector.push (v, c);
    detector.finishTake();
    const auto& r = detector.evaluate();
    EXPECT_EQ (r.stableSeconds, 0.0);
    EXPECT_EQ (r.numCandidates, 0);
    EXPECT_EQ (r.finalHz, 0.0);
}

// Live and offline agree while the voice sings: each live round publishes exactly what an offline
// evaluation of the analyses heard when the round started gives, though the voice goes on meanwhile.
TEST (MaqamDetector, LiveRoundsMatchOfflineMidPhrase)
{
    PhraseModel model; // phrases with no silence long enough to end them: the voice never stops
    for (int r = 0; r < 6; ++r)
        model.phrases.push_back (
            notes ({0, 100, 400, 500, 700, 800, 1000, 1200, 1000, 800, 700, 500, 400, 100, 0}, 0.3, 0.6));
    auto hz = analysesOf (model, 233.0);
    hz.erase (std::remove (hz.begin(), hz.end(), 0.0), hz.end());

    const auto entries = catalogue();
    MaqamDetector live;
    live.prepare (entries.data(), (int) entries.size(), analysesPerSecond);
    live.liveEvaluation = true;
    int compared = 0;
    std::uint32_t round = live.result().round;
    for (size_t i = 0; i < hz.size(); ++i)
    {
        live.push (hz[i], 0.9);
        const auto& got = live.result();
        if (got.round == round || got.numCandidates == 0)
            continue;
        round = got.round;
        MaqamDetector offline;
        offline.prepare (entries.data(), (int) entries.size(), analysesPerSecond);
        for (std::int64_t k = 0; k < got.analyses; ++k)
            offline.push (hz[(size_t) k], 0.9);
        const auto& expected = offline.evaluate();
        SCOPED_TRACE (testing::Message()
                      << "round published at analysis " << i << ", evidence up to " << got.analyses);
        EXPECT_LT (got.analyses, (std::int64_t) i); // the voice sang on during the round
        ASSERT_EQ (got.numCandidates, expected.numCandidates);
        EXPECT_EQ (got.stableSeconds, expected.stableSeconds);
        for (int c = 0; c < expected.numCandidates; ++c)
        {
            const auto &a = got.candidates[c], &b = expected.candidates[c];
            EXPECT_EQ (a.entries[0], b.entries[0]) << c;
            EXPECT_EQ (a.score, b.score) << c;
            EXPECT_EQ (a.confidence, b.confidence) << c;
            EXPECT_EQ (a.tonicHz, b.tonicHz) << c;
            EXPECT_EQ (a.tuningHz, b.tuningHz) << c;
            for (int k = 0; k < Detect::numSteps; ++k)
            {
                EXPECT_EQ (a.intonation[k].cents, b.intonation[k].cents) << c << " step " << k;
                EXPECT_EQ (a.intonation[k].count, b.intonation[k].count) << c << " step " << k;
            }
        }
        ++compared;
    }
    EXPECT_GE (compared, 3);
}
