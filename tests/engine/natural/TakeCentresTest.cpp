#include "engine/natural/TakeCentres.h"
#include "AllocationGuard.h"
#include "BayatiRun.h"
#include "LookAheadCentres.h"
#include "NaturalTakes.h"
#include "engine/PsolaShifter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The look-ahead centres of a whole take, from readings written down exactly (one per 3 ms analysis): the
// notes found and each note's centre against the contour that was sung.
namespace
{
constexpr double takeRate = 44100.0;
constexpr int takeHop = 132;
constexpr double takePerSecond = takeRate / takeHop;

/** A contour of readings, cents above A4, built piece by piece; the vibrato's phase runs on through it. */
struct ReadingContour
{
    std::vector<TakeNotes::Reading> r;
    double phase = 0.0, at = 0.0; ///< the voice's own pitch (before vibrato) where the last piece ended

    void silence (double seconds) { r.insert (r.end(), (size_t) std::lround (seconds * takePerSecond), {}); }
    /** Holds `cents` (moving there first over glideSeconds, a raised cosine) with a vibrato. */
    void note (double cents, double seconds, double depth, double hz, double glideSeconds = 0.0)
    {
        const double from = at;
        const auto glide = (size_t) std::lround (glideSeconds * takePerSecond);
        const auto n = (size_t) std::lround (seconds * takePerSecond);
        for (size_t i = 0; i < n; ++i)
        {
            const double w =
                i < glide ? 0.5 - 0.5 * std::cos (M_PI * (double) (i + 1) / (double) glide) : 1.0;
            phase += 2.0 * M_PI * hz / takePerSecond;
            r.push_back ({true, (float) (from + (cents - from) * w + depth * std::sin (phase))});
        }
        at = cents;
    }
    size_t now() const { return r.size(); }
};

struct FoundNote
{
    double centre;
    size_t first, last;
};

std::vector<FoundNote> notesOf (const ReadingContour& x)
{
    TakeCentres centres;
    centres.build (x.r, takeRate, takeHop);
    std::vector<FoundNote> out;
    for (const auto& n : centres.notes())
        out.push_back ({n.centreCents, (size_t) n.first, (size_t) n.last});
    return out;
}
} // namespace

// A phrase of notes with a +-40 cent 6 Hz vibrato, held 1.7 to 3.6 cycles (a plain mean over such a note
// counts part of a cycle as centre: up to 3 cents here): every note is found, centred within 0.5 cents, its
// boundary in the middle of the glide into it.
TEST (TakeCentres, FindsEachNoteOfAPhraseAndItsCentre)
{
    struct Sung
    {
        double cents, seconds;
    };
    const Sung phrase[] = {{23.0, 0.45}, {217.0, 0.6}, {381.0, 0.3}, {161.0, 0.5}, {-134.0, 0.4}};
    ReadingContour x;
    x.silence (0.2);
    x.at = phrase[0].cents;
    std::vector<size_t> glideMiddles;
    for (size_t k = 0; k < std::size (phrase); ++k)
    {
        glideMiddles.push_back (x.now() + (k == 0 ? 0 : (size_t) std::lround (0.03 * takePerSecond)));
        x.note (phrase[k].cents, phrase[k].seconds, 40.0, 6.0, k == 0 ? 0.0 : 0.06);
    }
    x.silence (0.2);

    const auto notes = notesOf (x);
    ASSERT_EQ (notes.size(), std::size (phrase));
    for (size_t k = 0; k < notes.size(); ++k)
    {
        EXPECT_NEAR (notes[k].centre, phrase[k].cents, 0.5) << "note " << k;
        EXPECT_NEAR ((double) notes[k].first, (double) glideMiddles[k], 0.015 * takePerSecond)
            << "note " << k;
    }
}

// Ornaments, a scoop, breaks and a wide vibrato: each case's notes and where their centres must lie.
TEST (TakeCentres, KeepsEachCaseItsOwnNotes)
{
    struct Case
    {
        const char* name;
        ReadingContour take;
        std::vector<double> centres; ///< of the notes found, in order; any count when empty
        std::vector<double> levels;  ///< otherwise: every centre within 3 cents of one of these
    };
    std::vector<Case> cases;
    {
        // A semitone trill at 8 Hz between held notes sung 10 cents sharp: never a centre between them.
        ReadingContour x;
        x.silence (0.2);
        x.at = 10.0;
        x.note (10.0, 0.4, 0.0, 6.0);
        for (int k = 0; k < 8; ++k)
        {
            x.note (110.0, 0.0625, 0.0, 6.0, 0.025);
            x.note (10.0, 0.0625, 0.0, 6.0, 0.025);
        }
        x.note (10.0, 0.4, 0.0, 6.0);
        x.silence (0.2);
        cases.push_back ({"trill", x, {}, {10.0, 110.0}});
    }
    {
        // A scoop of 150 cents into a note after silence belongs to the note.
        ReadingContour x;
        x.silence (0.2);
        x.at = -120.0;
        x.note (30.0, 0.6, 30.0, 5.5, 0.08);
        x.silence (0.2);
        cases.push_back ({"scoop", x, {30.0}, {}});
    }
    {
        // The tracker loses the voice for 30 ms: one note. A rest of 100 ms: two.
        ReadingContour x;
        x.silence (0.2);
        x.at = -45.0;
        x.note (-45.0, 0.5, 40.0, 6.0);
        x.silence (0.03);
        x.note (-45.0, 0.5, 40.0, 6.0);
        x.silence (0.1);
        x.note (-45.0, 0.5, 40.0, 6.0);
        x.silence (0.2);
        cases.push_back ({"breaks", x, {-45.0, -45.0}, {}});
    }
    {
        // A wide vibrato (+-50 cents, 6 Hz) is one note.
        ReadingContour x;
        x.silence (0.2);
        x.at = 70.0;
        x.note (70.0, 0.8, 50.0, 6.0);
        x.silence (0.2);
        cases.push_back ({"wide vibrato", x, {70.0}, {}});
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto notes = notesOf (c.take);
        if (!c.centres.empty())
        {
            ASSERT_EQ (notes.size(), c.centres.size());
            for (size_t k = 0; k < notes.size(); ++k)
                EXPECT_NEAR (notes[k].centre, c.centres[k], 1.0) << "note " << k;
        }
        for (const auto& n : notes)
        {
            double nearest = 1e9;
            for (double level : c.levels)
                nearest = std::min (nearest, std::abs (n.centre - level));
            if (!c.levels.empty())
                EXPECT_LT (nearest, 3.0) << "a note centred at " << n.centre;
        }
    }
}

// The engine asks by its newest input sample: analysis k saw samples up to (k + 1) hop - 1.
TEST (TakeCentres, AnswersForVoicedAnalysesOnly)
{
    ReadingContour x;
    x.silence (0.1);
    x.at = 12.0;
    x.note (12.0, 0.3, 0.0, 6.0);
    TakeCentres centres;
    centres.build (x.r, takeRate, takeHop);
    const auto firstVoiced = (std::int64_t) std::lround (0.1 * takePerSecond);
    CentreSource::Centre c;
    EXPECT_FALSE (centres.centreAt ((firstVoiced) *takeHop - 1, c)); // the last unvoiced analysis
    ASSERT_TRUE (centres.centreAt ((firstVoiced + 1) * takeHop - 1, c));
    EXPECT_NEAR (c.cents, 12.0, 0.01);
    EXPECT_EQ (c.weight, 1.0);
    EXPECT_TRUE (c.settled);
    EXPECT_FALSE (centres.centreAt ((std::int64_t) (x.r.size() + 5) * takeHop - 1, c)); // past the take
    EXPECT_FALSE (centres.centreAt (-1, c));
}

// With look-ahead centres handed over: at Natural 0 the output is bit for bit the output without them, and
// process() still never allocates.
TEST (TakeCentres, EngineWithCentresIsExactAtZeroAndNeverAllocates)
{
    const auto x = NaturalTakes::trill (takeRate, 0, 3, 8.0, 0.5, 10.0).samples;
    const auto centres = lookAheadCentres (x, takeRate, false);
    {
        BayatiRun run;
        PsolaShifter with;
        with.setCentreSource (&centres);
        EXPECT_EQ (run.correct (x, with), run.correct (x));
    }
    PsolaShifter s;
    s.setCentreSource (&centres);
    BayatiRun run;
    run.sampleRate = takeRate;
    run.natural = 1.0f;
    run.prepare (s, 4096);
    std::vector<float> buffer = x;
    AllocationGuard guard;
    for (std::size_t i = 0; i < buffer.size(); i += 512)
        s.process (buffer.data() + i, (int) std::min<std::size_t> (512, buffer.size() - i));
    EXPECT_EQ (guard.count(), 0u);
}
