/*
 * Tests GridLabelLayout::place, which takes the rows where grid lines want a name and returns the
 * row each drawn name gets, with NaN for names left out. A table of crowded cases pins which name
 * wins by always-flag, priority and nearness to the focus row. A full quarter-tone grid checks how
 * many names survive, and a too-small room and oversized input check the limits. Every result also
 * goes through expectSound, which holds the rules any placement keeps.
 */
#include "editor/graph/GridLabelLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using GridLabelLayout::Room;
using GridLabelLayout::Wish;

namespace
{
// The default graph: 1800 cents over a plot of about 146 rows, names 10 rows high that may move 2.5.
constexpr float kRowsPerCent = 146.0f / 1800.0f;
constexpr float kSemitone = 100.0f * kRowsPerCent; // about 8.1 rows: closer than a name's height
constexpr float kQuarter = 50.0f * kRowsPerCent;   // about 4.1 rows
constexpr int kHeld = 100, kTonic = 101;           // priorities that mean "always" in the table below
// Ordinary priorities, where the higher one wins a crowded spot: the table puts the root before a
// step and a step before a bypassed one.
constexpr int kRoot = 3, kStep = 2, kBypassed = 1;

Room defaultRoom()
{
    Room room;
    // With height 10, a name's centre must lie between 7 and 169. top and bottom bound the whole
    // name, and focusY 88 is the voice's row that settles ties between equal priorities.
    room.height = 10.0f;
    room.top = 2.0f;
    room.bottom = 174.0f;
    room.nudge = 2.5f;
    room.focusY = 88.0f;
    return room;
}

/** Lines from the first row down, each `gap` below the one before, with these priorities. */
std::vector<Wish> linesFrom (float firstY, float gap, std::initializer_list<int> priorities)
{
    std::vector<Wish> out;
    float y = firstY;
    for (int p : priorities)
    {
        Wish w;
        w.y = y;
        // Priorities at or above kHeld become the always flag with priority 0, so kHeld and kTonic
        // differ only in the cases' wording, not in what place receives.
        w.always = p >= kHeld;
        w.priority = w.always ? 0 : p;
        out.push_back (w);
        y += gap;
    }
    return out;
}

/** What every placement must satisfy, whatever was asked. */
void expectSound (const std::vector<Wish>& wishes, const Room& room, const std::vector<float>& shown,
                  int count, const std::string& what)
{
    int numShown = 0;
    for (size_t i = 0; i < wishes.size(); ++i)
    {
        if (std::isnan (shown[i]))
            continue;
        ++numShown;
        EXPECT_GE (shown[i], room.top + room.height / 2 - 1e-4f)
            << what << ": name " << i << " leaves the room";
        EXPECT_LE (shown[i], room.bottom - room.height / 2 + 1e-4f) << what << ": name " << i;
        // An always-name may sit up to two name heights (20 rows) from its line, and any other
        // name only room.nudge (2.5 rows).
        const float reach = wishes[i].always ? 2.0f * room.height : room.nudge;
        EXPECT_LE (std::abs (shown[i] - wishes[i].y), reach + 1e-4f) << what << ": name " << i << " drifts";
        for (size_t j = i + 1; j < wishes.size(); ++j)
            if (!std::isnan (shown[j]))
                EXPECT_GE (std::abs (shown[i] - shown[j]), room.height - 1e-4f)
                    << what << ": names " << i << " and " << j << " overlap";
    }
    EXPECT_EQ (numShown, count) << what;
    // Only always-names on a finite row must be shown; a NaN row may be dropped even when always
    // is set, as the last table case needs.
    for (size_t i = 0; i < wishes.size(); ++i)
        if (wishes[i].always && std::isfinite (wishes[i].y))
            EXPECT_FALSE (std::isnan (shown[i])) << what << ": name " << i << " must be shown";
}
} // namespace

TEST (GridLabelLayout, HeldStepAndTonicAlwaysNamedOthersByPriorityWithoutOverlap)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<Wish> wishes;
        std::vector<int> shown;  ///< names that must be shown
        std::vector<int> hidden; ///< names that must be left out
    };
    // Takes the vector by value and blanks one row, so a case can start from linesFrom and mark
    // one line as not a number.
    auto withNan = [&] (std::vector<Wish> w, int i)
    {
        w[(size_t) i].y = nan;
        return w;
    };
    // A semitone (8.1 rows) is closer than a name's height of 10, but each name may move 2.5, so
    // both stay. A quarter tone (4.1) would need about 2.95 each, so two ordinary names cannot
    // both stay.
    const Case cases[] = {
        {"two steps a semitone apart: both, moved a little",
         linesFrom (80, kSemitone, {kStep, kStep}),
         {0, 1},
         {}},
        {"three steps a semitone apart: all three",
         linesFrom (80, kSemitone, {kStep, kStep, kStep}),
         {0, 1, 2},
         {}},
        {"the held step a semitone from the root", linesFrom (80, kSemitone, {kRoot, kHeld}), {0, 1}, {}},
        {"a quarter tone apart: the root before a step", linesFrom (80, kQuarter, {kStep, kRoot}), {1}, {0}},
        {"a quarter tone apart: a step before a bypassed one",
         linesFrom (80, kQuarter, {kBypassed, kStep}),
         {1},
         {0}},
        {"the held step between two steps a quarter tone away",
         linesFrom (80, kQuarter, {kRoot, kHeld, kStep}),
         {1},
         {0, 2}},
        {"held and tonic a quarter tone apart: both", linesFrom (80, kQuarter, {kTonic, kHeld}), {0, 1}, {}},
        {"held and tonic on one row (two steps tuned together): both",
         linesFrom (80, 0.0f, {kTonic, kHeld}),
         {0, 1},
         {}},
        {"held at the top edge stays inside, the tonic just below it",
         linesFrom (2, kQuarter, {kHeld, kTonic, kRoot}),
         {0, 1},
         {2}},
        {"held at the bottom edge", linesFrom (174 - kQuarter, kQuarter, {kStep, kHeld}), {1}, {0}},
        {"equal steps a quarter tone apart: the one nearer the voice (row 88)",
         linesFrom (86, kQuarter, {kStep, kStep}),
         {0},
         {1}},
        {"a step off the room is not named, the tonic is",
         linesFrom (176, -180.0f, {kStep, kTonic}),
         {1},
         {0}},
        {"a row that is not a number is skipped",
         withNan (linesFrom (80, kSemitone, {kStep, kHeld, kStep}), 1),
         {0, 2},
         {1}},
    };

    const auto room = defaultRoom();
    for (const auto& c : cases)
    {
        std::vector<float> shown (c.wishes.size());
        // place fills shown with each placed name's centre row, or NaN, and returns the count. In
        // the off-room case the step at 176 lies 7 rows past the last centre 169, beyond the
        // nudge, so it is dropped. The tonic at -4 moves 11 rows to 7, within its 20.
        const int count = GridLabelLayout::place (c.wishes.data(), (int) c.wishes.size(), room, shown.data());
        expectSound (c.wishes, room, shown, count, c.what);
        for (int i : c.shown)
            EXPECT_FALSE (std::isnan (shown[(size_t) i])) << c.what << ": name " << i << " missing";
        for (int i : c.hidden)
            EXPECT_TRUE (std::isnan (shown[(size_t) i])) << c.what << ": name " << i << " shown";
    }
}

TEST (GridLabelLayout, AFullQuarterToneGridNamesAtLeastEveryThirdLine)
{
    // An octave and a half of all 24 steps: 37 lines 4.1 rows apart. Every third line is 12 rows from the
    // next third, more than a name's height, so at least a third of the lines fit without moving; the
    // held step and the tonic among them wherever they are.
    const auto room = defaultRoom();
    for (int held = 0; held < 37; held += 5)
        for (int tonic : {0, 12, 24, held + 1})
        {
            std::vector<Wish> wishes;
            for (int i = 0; i < 37; ++i)
            {
                Wish w;
                // The lines run from row 14 to 14 + 36 × 4.06, about 160, all within the centre
                // range 7 to 169.
                w.y = 14.0f + i * kQuarter;
                w.priority = i % 24 == 0 ? kRoot : kStep;
                w.always = i == held || i == tonic;
                wishes.push_back (w);
            }
            auto r = room;
            // The focus follows the held line, so ties go to names near it.
            r.focusY = wishes[(size_t) held].y;
            std::vector<float> shown (wishes.size());
            const int count = GridLabelLayout::place (wishes.data(), (int) wishes.size(), r, shown.data());
            const auto what = "held " + std::to_string (held) + ", tonic " + std::to_string (tonic);
            expectSound (wishes, r, shown, count, what);
            EXPECT_GE (count, 13) << what;
        }
}

TEST (GridLabelLayout, NoRoomOrTooManyNamesAreHandled)
{
    auto room = defaultRoom();
    // With top 2 and bottom 11, a centre would need 7 ≤ y ≤ 6, which no row satisfies, so even the
    // held name is dropped.
    room.bottom = room.top + 9.0f; // less than a name
    auto wishes = linesFrom (5, kSemitone, {kHeld, kStep});
    // Filled with 0 rather than NaN, so the NaN check shows that place wrote both entries.
    std::vector<float> shown (wishes.size(), 0.0f);
    EXPECT_EQ (GridLabelLayout::place (wishes.data(), 2, room, shown.data()), 0);
    EXPECT_TRUE (std::isnan (shown[0]) && std::isnan (shown[1]));

    // More than it places: the first maxLabels are considered, the rest untouched.
    std::vector<Wish> many ((size_t) GridLabelLayout::maxLabels + 4);
    for (size_t i = 0; i < many.size(); ++i)
        many[i].y = 2.0f + 1.7f * (float) i;
    // Filled with -1 so that the last entry, past maxLabels, shows it was never written.
    std::vector<float> rows (many.size(), -1.0f);
    const int count = GridLabelLayout::place (many.data(), (int) many.size(), defaultRoom(), rows.data());
    EXPECT_GT (count, 10);
    EXPECT_EQ (rows.back(), -1.0f);
}
