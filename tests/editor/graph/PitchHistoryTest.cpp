#include "editor/graph/PitchHistory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
PitchRecord voicedAt (double seconds, float hz = 220.0f, float ratio = 1.0f)
{
    PitchRecord r;
    r.seconds = seconds;
    r.detectedHz = hz;
    r.ratio = ratio;
    r.voiced = true;
    r.targetStep = 3;
    return r;
}
} // namespace

TEST (PitchHistory, TimeAxisRunsFromSixSecondsAgoAtTheLeftToTheNewestAtTheRight)
{
    auto h = std::make_unique<PitchHistory>();
    EXPECT_TRUE (h->empty());
    EXPECT_EQ (h->firstWithin (6.0), 0);

    // 12 s of analyses every 3 ms: more than the ring holds, so it wraps and keeps the newest.
    constexpr int total = 4000 + PitchHistory::capacity / 2;
    for (int i = 0; i < total; ++i)
        h->add (voicedAt (i * 0.003, 100.0f + (float) (i % 1000)));
    ASSERT_EQ (h->size(), PitchHistory::capacity);
    const int oldestKept = total - PitchHistory::capacity;
    for (int i : {0, 1, PitchHistory::capacity / 2, PitchHistory::capacity - 1})
    {
        EXPECT_DOUBLE_EQ (h->fromOldest (i).seconds, (oldestKept + i) * 0.003);
        EXPECT_FLOAT_EQ (h->fromOldest (i).detectedHz, 100.0f + (float) ((oldestKept + i) % 1000));
    }
    const double now = (total - 1) * 0.003;
    EXPECT_DOUBLE_EQ (h->newestSeconds(), now);

    // The window: the first point inside is the first not older than six seconds.
    const int first = h->firstWithin (PitchHistory::windowSeconds);
    EXPECT_GE (h->fromOldest (first).seconds, now - 6.0 - 1e-9);
    EXPECT_LT (h->fromOldest (first - 1).seconds, now - 6.0 + 1e-9);

    // Positions: linear, newest at the right edge, six seconds ago at the left.
    const double left = 54.0, right = 726.0;
    EXPECT_DOUBLE_EQ (PitchHistory::xOf (now, now, left, right), right);
    EXPECT_DOUBLE_EQ (PitchHistory::xOf (now - 6.0, now, left, right), left);
    EXPECT_DOUBLE_EQ (PitchHistory::xOf (now - 1.5, now, left, right), right - 0.25 * (right - left));
    EXPECT_LT (PitchHistory::xOf (now - 7.0, now, left, right), left);
}

TEST (PitchHistory, ANewEngineClockStartsAfreshAndBadRecordsAreNeverVoiced)
{
    PitchHistory h;
    h.add (voicedAt (10.0));
    h.add (voicedAt (10.003));
    h.add (voicedAt (10.0025)); // jitter under a millisecond: kept
    EXPECT_EQ (h.size(), 3);
    h.add (voicedAt (0.003)); // the engine was prepared again
    ASSERT_EQ (h.size(), 1);
    EXPECT_DOUBLE_EQ (h.newestSeconds(), 0.003);

    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float hz, ratio;
        bool voiced;
    };
    const Case cases[] = {{220.0f, 1.0f, true},   {220.0f, 1.5f, true}, {nan, 1.0f, false},
                          {0.0f, 1.0f, false},    {1.0f, 1.0f, false},  {1.0e6f, 1.0f, false},
                          {-220.0f, 1.0f, false}, {inf, 1.0f, false},   {220.0f, nan, false},
                          {220.0f, 0.0f, false},  {220.0f, inf, false}, {4900.0f, 1.5f, false},
                          {25.0f, 0.5f, false}};
    double t = 1.0;
    for (const auto& c : cases)
    {
        h.add (voicedAt (t += 0.003, c.hz, c.ratio));
        const auto& p = h.fromOldest (h.size() - 1);
        EXPECT_EQ (p.voiced, c.voiced) << c.hz << " Hz x " << c.ratio;
        if (p.voiced)
            EXPECT_FLOAT_EQ (p.correctedHz, c.hz * c.ratio);
        else
            EXPECT_EQ (p.detectedHz + p.correctedHz, 0.0f);
    }

    // A time that is not a number is dropped; a step outside 0..23 becomes none.
    const int before = h.size();
    h.add (voicedAt (std::numeric_limits<double>::quiet_NaN()));
    h.add (voicedAt (std::numeric_limits<double>::infinity()));
    EXPECT_EQ (h.size(), before);
    auto r = voicedAt (t + 0.003);
    r.targetStep = 999;
    h.add (r);
    EXPECT_EQ (h.fromOldest (h.size() - 1).targetStep, -1);
}
