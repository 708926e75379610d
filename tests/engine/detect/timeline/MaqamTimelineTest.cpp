#include "engine/detect/timeline/MaqamTimeline.h"
#include "AllocationGuard.h"
#include "ModulatingTakes.h"
#include "engine/detect/MaqamDetector.h"
#include "engine/detect/timeline/SectionFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace timelinetest
{
constexpr double rate = 44100.0;
constexpr int hop = 132;

/** A few families whose modulations the timeline must follow (Sikah's tonic is its degree at 1150). */
enum Entry
{
    rast,
    bayati,
    saba,
    hijaz,
    nahawand,
    sikah,
    huzam,
    kurd,
    // Rast without its B half-flat, after it as in the catalogue: a Rast section that sings that step
    // too little fits it better.
    rastWithoutHalfFlatSeventh,
    numEntries
};

std::vector<Detect::ScaleEntry> catalogue()
{
    const std::vector<std::vector<double>> degrees = {
        {0, 200, 350, 500, 700, 900, 1000, 1050}, {0, 150, 300, 500, 700, 800, 1000},
        {0, 150, 300, 400, 700, 800, 1000, 1100}, {0, 100, 400, 500, 700, 800, 1000},
        {0, 200, 300, 500, 700, 800, 1000, 1100}, {100, 300, 500, 650, 800, 1000, 1150},
        {100, 300, 400, 700, 800, 1000, 1150},    {0, 100, 300, 500, 700, 800, 1000},
        {0, 200, 350, 500, 700, 900, 1000},
    };
    std::vector<Detect::ScaleEntry> out (degrees.size());
    for (size_t i = 0; i < degrees.size(); ++i)
    {
        for (double c : degrees[i])
            out[i].cents[out[i].numDegrees++] = c;
        out[i].tonicCents = i == sikah || i == huzam ? 1150.0 : 0.0;
    }
    return out;
}

struct Part
{
    Entry entry;
    double tonicHz;
    double seconds;
};

MaqamTakes::Spec specOf (const Part& part, std::uint32_t seed)
{
    const auto e = catalogue()[(size_t) part.entry];
    MaqamTakes::Spec spec;
    spec.degreeCents.assign (e.cents, e.cents + e.numDegrees);
    spec.tonicCents = e.tonicCents;
    spec.tonicHz = part.tonicHz;
    spec.seconds = part.seconds;
    spec.seed = seed;
    return spec;
}

/** The entry's steps at its tonic, as positions on the A440 quarter-tone grid above C. */
std::uint32_t absoluteSetOf (Entry entry, double tonicHz)
{
    const auto e = catalogue()[(size_t) entry];
    const double tonic = 1200.0 * std::log2 (tonicHz / Detect::c0Hz);
    std::uint32_t mask = 0;
    for (int d = 0; d < e.numDegrees; ++d)
        mask |= 1u << Detect::wrapBin (std::llround ((tonic + e.cents[d] - e.tonicCents) / 50.0) * 50) / 50;
    return mask;
}

struct TimelineRun
{
    ModulatingTakes::Take take;
    std::vector<float> analyses;
    Detect::Result whole;
    MaqamTimeline timeline;
};

/** The take's contour straight into the detector and the timeline, as a tracker would report it. */
void runParts (TimelineRun& run, const std::vector<Part>& parts, std::uint32_t seed)
{
    std::vector<MaqamTakes::Spec> specs;
    for (size_t i = 0; i < parts.size(); ++i)
        specs.push_back (specOf (parts[i], seed + 17u * (std::uint32_t) i));
    run.take = ModulatingTakes::contour (specs);
    run.analyses = ModulatingTakes::analyses (run.take, hop);
    const auto entries = catalogue();
    MaqamDetector detector;
    detector.prepare (entries.data(), (int) entries.size(), rate / hop);
    run.timeline.prepare (entries.data(), (int) entries.size(), rate / hop);
    for (size_t i = 0; i + 1 < run.analyses.size(); i += 2)
    {
        detector.push (run.analyses[i], run.analyses[i + 1]);
        run.timeline.push (run.analyses[i], run.analyses[i + 1]);
    }
    detector.finishTake();
    run.whole = detector.evaluate();
    run.timeline.finish (run.whole);
}

struct Case
{
    const char* name;
    std::vector<Part> parts;
    std::vector<int> sections; ///< which part each expected section sings
    /** The maqam each section must be named, where it is not the part's (empty: the parts'). */
    std::vector<Entry> names = {};
};

class TimelineCases : public ::testing::TestWithParam<Case>
{
};

TEST_P (TimelineCases, GivesTheSectionsSung)
{
    const auto& c = GetParam();
    TimelineRun run;
    runParts (run, c.parts, 11);
    ASSERT_GT (run.whole.numCandidates, 0);
    const auto& sections = run.timeline.sections();
    std::string got;
    for (const auto& s : sections)
        got += "[" + std::to_string (s.startSeconds) + "-" + std::to_string (s.endSeconds) + " entry " +
               std::to_string (s.candidate.entries[0]) + " root " + std::to_string (s.candidate.root) + "] ";
    ASSERT_EQ (sections.size(), c.sections.size()) << got;
    const double grid = std::remainder (1200.0 * std::log2 (run.whole.candidates[0].tuningHz / 440.0), 100.0);
    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto& part = c.parts[(size_t) c.sections[i]];
        const auto named = c.names.empty() ? part.entry : c.names[i];
        EXPECT_EQ (MaqamTimeline::absoluteSet (sections[i].candidate, grid),
                   absoluteSetOf (named, part.tonicHz))
            << "section " << i << ": " << got;
        if (i > 0) // a change lands within 3 s of where the singer changed
            EXPECT_NEAR (sections[i].startSeconds, run.take.startSeconds[(size_t) c.sections[i]], 3.0) << got;
    }
}

const Case cases[] = {
    {"OneMaqamIsOneSection", {{bayati, 146.8, 70.0}}, {0}},
    {"BayatiSabaBayati", {{bayati, 146.8, 40.0}, {saba, 146.8, 40.0}, {bayati, 146.8, 40.0}}, {0, 1, 2}},
    {"JinsChangeOnTheSameTonic", {{rast, 130.8, 40.0}, {nahawand, 130.8, 40.0}}, {0, 1}},
    {"NewTonic", {{hijaz, 146.8, 35.0}, {rast, 196.0, 35.0}}, {0, 1}},
    {"SikahToHuzam", {{sikah, 160.1, 40.0}, {huzam, 160.1, 40.0}}, {0, 1}},
    {"OneOddPhraseIsNoModulation", {{bayati, 146.8, 35.0}, {saba, 146.8, 6.0}, {bayati, 146.8, 35.0}}, {0}},
    // Back from Nahawand without Rast's B half-flat: nothing sung says it is not Rast any more.
    {"BackToTheTakesMaqamWithoutItsDistinguishingStep",
     {{rast, 130.8, 50.0}, {nahawand, 130.8, 40.0}, {rastWithoutHalfFlatSeventh, 130.8, 40.0}},
     {0, 1, 2},
     {rast, nahawand, rast}},
};

INSTANTIATE_TEST_SUITE_P (Timeline, TimelineCases, ::testing::ValuesIn (cases),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST (Timeline, NoBoundaryFallsInsideANote)
{
    TimelineRun run;
    runParts (run, {{bayati, 146.8, 40.0}, {saba, 146.8, 40.0}, {bayati, 146.8, 40.0}}, 5);
    ASSERT_GT (run.timeline.sections().size(), 1u);
    for (const auto& s : run.timeline.sections())
        if (s.startAnalysis > 0)
            for (auto i = s.startAnalysis - 1; i <= s.startAnalysis; ++i)
                EXPECT_EQ (run.analyses[(size_t) i * 2], 0.0f) << "boundary at " << s.startSeconds << " s";
}

TEST (Timeline, TooShortATakeIsTheWholeTakeWithItsReason)
{
    TimelineRun run;
    runParts (run, {{bayati, 146.8, 20.0}}, 3);
    ASSERT_EQ (run.timeline.sections().size(), 1u);
    EXPECT_EQ (run.timeline.sections()[0].candidate.entries[0], run.whole.candidates[0].entries[0]);
    EXPECT_FALSE (run.timeline.note().empty());
}

TEST (SectionFollower, FollowsAModulationLiveWithoutAllocating)
{
    TimelineRun run;
    runParts (run, {{bayati, 146.8, 40.0}, {saba, 146.8, 40.0}}, 7);
    const auto entries = catalogue();
    SectionFollower follower;
    follower.prepare (entries.data(), (int) entries.size(), rate / hop);
    follower.setReference (440.0, 1200.0 * std::log2 (146.8 / Detect::c0Hz));
    const auto sabaStarts = (size_t) (run.take.startSeconds[1] * rate / hop);
    std::uint32_t bayatiSet = 0;
    {
        AllocationGuard guard;
        for (size_t i = 0; i + 1 < run.analyses.size(); i += 2)
        {
            follower.push (run.analyses[i], run.analyses[i + 1]);
            if (i / 2 + 1 == sabaStarts)
                bayatiSet = MaqamTimeline::absoluteSet (follower.recent().candidate, 0.0);
        }
        follower.finish();
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_EQ (bayatiSet, absoluteSetOf (bayati, 146.8));
    const auto& now = follower.recent();
    ASSERT_TRUE (now.known);
    EXPECT_EQ (MaqamTimeline::absoluteSet (now.candidate, 0.0), absoluteSetOf (saba, 146.8));
    EXPECT_EQ (now.candidate.entries[0], saba);
    EXPECT_EQ (now.changes, 1u);
    EXPECT_NEAR ((double) now.startAnalysis * hop / rate, run.take.startSeconds[1], 3.0);
}
// Judged against the steps that are on, the recent section keeps them until another scale's phrases
// have beaten them by a change, and then says by how much (0.63 at a change's worth). Each row: a take,
// the maqam applied, the place the section must end in, how often it may change, and whether it must
// have left the applied steps (then with a confidence of at least 0.63 and, for a true change, starting
// within 3 s of it).
TEST (SectionFollower, KeepsTheAppliedStepsUntilAnotherScaleBeatsThemByAChange)
{
    const double d3 = 146.8;
    const struct
    {
        std::vector<Part> parts;
        Entry applied, last;
        std::uint32_t changes;
        const char* what;
    } rows[] = {
        {{{bayati, d3, 40.0}, {saba, d3, 40.0}}, bayati, saba, 1, "Bayati, then Saba on the same tonic"},
        {{{bayati, d3, 80.0}}, bayati, bayati, 0, "Bayati throughout, Bayati applied"},
        {{{bayati, d3, 60.0}}, saba, bayati, 1, "Bayati sung over Saba's steps"},
        {{{rastWithoutHalfFlatSeventh, d3, 90.0}},
         rast,
         rast,
         0,
         "Rast applied, its B half-flat never sung: no note would be corrected otherwise"},
    };
    const auto entries = catalogue();
    for (const auto& row : rows)
    {
        TimelineRun run;
        runParts (run, row.parts, 7);
        SectionFollower follower;
        follower.prepare (entries.data(), (int) entries.size(), rate / hop);
        follower.setReference (440.0, 1200.0 * std::log2 (d3 / Detect::c0Hz));
        const auto appliedSteps = absoluteSetOf (row.applied, d3); // steps above C, the root at C
        {
            AllocationGuard guard;
            follower.setApplied (appliedSteps, 0.0);
            for (size_t i = 0; i + 1 < run.analyses.size(); i += 2)
                follower.push (run.analyses[i], run.analyses[i + 1]);
            follower.finish();
            EXPECT_EQ (guard.count(), 0u) << row.what;
        }
        const auto& now = follower.recent();
        ASSERT_TRUE (now.known) << row.what;
        EXPECT_EQ (MaqamTimeline::absoluteSet (now.candidate, 0.0), absoluteSetOf (row.last, d3)) << row.what;
        EXPECT_EQ (now.changes, row.changes) << row.what;
        if (row.last == row.applied)
            continue;
        EXPECT_GE (now.confidence, 0.63) << row.what;
        EXPECT_GE (follower.changeMargin (follower.keys().keyOf (absoluteSetOf (row.last, d3))),
                   follower.switchCost())
            << row.what;
        if (row.parts.size() > 1)
            EXPECT_NEAR ((double) now.startAnalysis * hop / rate, run.take.startSeconds[1], 3.0) << row.what;
    }
}
// A section that takes over from the applied steps without having sung the degree that tells its
// family's entries apart is named by the family's principal entry, as a musician names it.
TEST (SectionFollower, NamesAChangeAsSungByTheFamilysPrincipalEntry)
{
    const double d3 = 146.8;
    TimelineRun run;
    runParts (run, {{rastWithoutHalfFlatSeventh, d3, 60.0}}, 7);
    const auto entries = catalogue();
    SectionFollower follower;
    follower.prepare (entries.data(), (int) entries.size(), rate / hop);
    follower.setReference (440.0, 1200.0 * std::log2 (d3 / Detect::c0Hz));
    follower.setApplied (absoluteSetOf (nahawand, d3), 0.0);
    for (size_t i = 0; i + 1 < run.analyses.size(); i += 2)
        follower.push (run.analyses[i], run.analyses[i + 1]);
    follower.finish();
    const auto& now = follower.recent();
    ASSERT_TRUE (now.known);
    EXPECT_EQ (now.changes, 1u);
    EXPECT_EQ (now.candidate.entries[0], rast);
    EXPECT_EQ (MaqamTimeline::absoluteSet (now.candidate, 0.0), absoluteSetOf (rast, d3));
    EXPECT_GE (now.confidence, 0.63);
}
// One family on one tonic: the same jins from the tonic to its fourth, whatever lies above. Each row:
// two maqamat as steps above a root (quarter tones), their roots (semitones above C) and tonics (quarter
// tones above the root), and whether they are one family.
TEST (Timeline, OneFamilyIsTheSameJinsOnTheSameTonic)
{
    auto on = [] (std::vector<int> steps, int root, int tonicStep)
    {
        Detect::Candidate c;
        for (int k : steps)
            c.stepEnabled[k] = true;
        c.root = root;
        c.tuningHz = 440.0;
        c.tonicCents = std::fmod (100.0 * root + 50.0 * tonicStep, 1200.0);
        return c;
    };
    const auto rastC = on ({0, 4, 7, 10, 14, 18, 21}, 0, 0);
    const struct
    {
        Detect::Candidate a, b;
        bool same;
        const char* what;
    } rows[] = {
        {rastC, on ({0, 4, 7, 10, 14, 18, 20, 21}, 0, 0), true, "Rast with a second seventh"},
        {rastC, on ({0, 4, 7, 10, 14, 16, 20}, 0, 0), true, "Rast with Nahawand above the fifth"},
        {rastC, on ({0, 4, 6, 10, 14, 16, 20}, 0, 0), false, "Nahawand on the same tonic"},
        {rastC, on ({0, 4, 7, 10, 14, 18, 21}, 2, 0), false, "Rast on D"},
        {on ({7, 10, 14, 18, 21, 0, 4}, 0, 7), on ({7, 10, 14, 16, 22, 0, 4}, 0, 7), false,
         "Sikah and Huzam on E half-flat: Huzam's A flat is 450 c above the tonic"},
        {on ({7, 10, 14, 18, 21, 0, 4}, 0, 7), on ({7, 10, 14, 18, 20, 0, 4}, 0, 7), true,
         "Sikah with a B flat above"},
    };
    for (const auto& row : rows)
        EXPECT_EQ (MaqamTimeline::sameFamily (row.a, row.b, 0.0), row.same) << row.what;
}
} // namespace timelinetest
