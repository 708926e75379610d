#include "engine/follow/FollowDecision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
/** A maqam on a root (semitones above C) at a tuning, as the recent section states it: steps in
    quarter tones above the root. */
Detect::Candidate maqamOn (std::vector<int> steps, int root, double tuningHz = 440.0)
{
    Detect::Candidate c;
    for (int k : steps)
        c.stepEnabled[k] = true;
    c.root = root;
    c.tuningHz = tuningHz;
    c.numEntries = 1;
    return c;
}

const auto bayatiD = maqamOn ({0, 3, 6, 10, 14, 16, 20}, 2);
const auto sabaD = maqamOn ({0, 3, 6, 8, 14, 16, 20, 22}, 2);
const auto hijazD = maqamOn ({0, 2, 8, 10, 14, 16, 17, 20}, 2);

std::uint32_t placeOf (const Detect::Candidate& c)
{
    return FollowDecision::placeOf (c);
}
} // namespace

// Maqamat compare by where their steps sound: a tuning a few cents off is the same place, a quarter
// tone off is not, and the same steps from a root a semitone up with A4 a semitone down are the same.
TEST (FollowDecision, PlacesAreWhereTheStepsSound)
{
    EXPECT_EQ (placeOf (bayatiD), placeOf (maqamOn ({0, 3, 6, 10, 14, 16, 20}, 2, 444.0))); // 16 c
    EXPECT_NE (placeOf (bayatiD), placeOf (maqamOn ({0, 3, 6, 10, 14, 16, 20}, 2, 455.0))); // 58 c
    EXPECT_NE (placeOf (bayatiD), placeOf (sabaD));
    EXPECT_NE (placeOf (bayatiD), placeOf (maqamOn ({0, 3, 6, 10, 14, 16, 20}, 4))); // on E
    EXPECT_EQ (placeOf (bayatiD),
               placeOf (maqamOn ({0, 3, 6, 10, 14, 16, 20}, 3, 440.0 * std::exp2 (-1.0 / 12))));
}

// The decision over a sequence of updates of the recent section and ticks, Bayati on D applied at
// first. Each row is one event: an update (its maqam, confidence, known), or a tick at a time with the
// voice resting or not, which must find a switch due or not.
TEST (FollowDecision, SwitchesOnlyWhenConfirmedConfidentRestingAndTenSecondsApart)
{
    struct Event
    {
        bool tick = false;
        Detect::Candidate maqam;
        double confidence = 0.0;
        bool known = true;
        double seconds = 0.0;
        bool resting = true;
        bool due = false;
        const char* why = "";
    };
    auto heard = [] (const Detect::Candidate& m, double c, bool known = true)
    { return Event{false, m, c, known, 0.0, false, false, ""}; };
    auto at = [] (double seconds, bool resting, bool due, const char* why)
    { return Event{true, {}, 0.0, true, seconds, resting, due, why}; };

    const std::vector<Event> events = {
        heard (sabaD, 0.9),
        at (1.0, true, false, "one update is not a confirmation"),
        heard (sabaD, 0.9),
        at (2.0, false, false, "confirmed, but a note sounds"),
        at (2.1, true, true, "confirmed, confident, resting"),
        // The switch reaches the engine at 2.1 (switched() below): Saba on D is applied from here.
        heard (hijazD, 0.9),
        heard (hijazD, 0.9),
        at (8.0, true, false, "confirmed and resting, but only 5.9 s after the last switch"),
        at (12.1, true, true, "ten seconds later"),
        // Hijaz on D applied from 12.1.
        heard (sabaD, 0.35),
        heard (sabaD, 0.35),
        at (30.0, true, false, "below the confidence a switch needs"),
        heard (sabaD, 0.9),
        heard (bayatiD, 0.9),
        at (32.0, true, false, "two maqamat taking turns confirm neither"),
        heard (sabaD, 0.9),
        heard (sabaD, 0.9, false),
        at (33.0, true, false, "an update that knows nothing ends the confirmations"),
        heard (hijazD, 0.95),
        heard (hijazD, 0.95),
        at (34.0, true, false, "the applied maqam itself is never a switch"),
        heard (bayatiD, 0.8),
        heard (bayatiD, 0.8),
        heard (bayatiD, 0.3),
        at (35.0, true, false, "a weak update after the confirmations ends them"),
        heard (bayatiD, 0.8),
        heard (maqamOn ({0, 3, 6, 10, 14, 16, 20}, 2, 442.0), 0.8),
        at (36.0, true, true, "confirmed again (the same place at a tuning 8 c higher)"),
    };

    FollowDecision decision;
    decision.settings.confirmUpdates = 2; // the confirmations' rules, which the default's one update skips
    auto applied = placeOf (bayatiD);
    for (size_t i = 0; i < events.size(); ++i)
    {
        const auto& e = events[i];
        if (!e.tick)
        {
            SectionFollower::Recent recent;
            recent.known = e.known;
            recent.candidate = e.maqam;
            recent.confidence = e.confidence;
            decision.observe (FollowDecision::read (recent), applied);
            continue;
        }
        EXPECT_EQ (decision.due (e.seconds, e.resting, applied), e.due) << "row " << i << ": " << e.why;
        if (e.due)
        {
            applied = placeOf (decision.target());
            decision.switched (e.seconds);
            EXPECT_FALSE (decision.due (e.seconds, true, applied)) << "row " << i << ": switched";
        }
    }
    EXPECT_EQ (applied, placeOf (bayatiD));
}

// As set by default: one update whose margin over the applied steps has paid for a change (0.63) is
// enough; one that has not is not.
TEST (FollowDecision, ByDefaultOneUpdateWorthAChangeSwitchesAtTheNextRest)
{
    const struct
    {
        double confidence;
        bool due;
    } rows[] = {{0.55, false}, {0.63, true}, {0.95, true}};
    for (const auto& row : rows)
    {
        FollowDecision decision;
        SectionFollower::Recent recent;
        recent.known = true;
        recent.candidate = sabaD;
        recent.confidence = row.confidence;
        decision.observe (FollowDecision::read (recent), placeOf (bayatiD));
        EXPECT_FALSE (decision.due (20.0, false, placeOf (bayatiD))) << "never while a note sounds";
        EXPECT_EQ (decision.due (20.0, true, placeOf (bayatiD)), row.due) << row.confidence;
    }
}
