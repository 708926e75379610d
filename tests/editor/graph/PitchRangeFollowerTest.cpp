#include "editor/graph/PitchRangeFollower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

// The graph's view fed at 30 ticks a second with the last second of a voice, as the editor feeds it.
TEST (PitchRangeFollower, FollowsAGlideAndAJumpSmoothlyKeepingTheLastSecondInView)
{
    constexpr double tick = 1.0 / 30.0;
    // Cents above 440 Hz over time: a steady note, a two-octave glide up over four seconds, a hold,
    // then a sudden drop of an octave and a fourth.
    const std::function<double (double)> voice = [] (double t)
    {
        if (t < 1.0)
            return -1000.0;
        if (t < 5.0)
            return -1000.0 + 600.0 * (t - 1.0);
        if (t < 7.0)
            return 1400.0;
        return 1400.0 - 1700.0;
    };

    PitchRangeFollower view (3000.0); // somewhere useless: the first voice must be placed at once
    double previousLow = 0.0, largestStep = 0.0;
    int ticksOutOfView = 0;
    for (int i = 0; i <= 10 * 30; ++i)
    {
        const double t = i * tick;
        double lo = 1e9, hi = -1e9;
        for (double s = std::max (0.0, t - 1.0); s <= t + 1e-9; s += 0.003)
        {
            lo = std::min (lo, voice (s));
            hi = std::max (hi, voice (s));
        }
        view.follow (true, lo, hi, tick);
        ASSERT_NEAR (view.highCents() - view.lowCents(), PitchRangeFollower::spanCents, 1e-9);

        if (i == 0)
        {
            EXPECT_LE (view.lowCents(), lo);
            EXPECT_GE (view.highCents(), hi);
        }
        else
            largestStep = std::max (largestStep, std::abs (view.lowCents() - previousLow));
        previousLow = view.lowCents();

        // Whatever the voice did in the last second is in view, except just after the drop (which the
        // view reaches within half a second).
        const bool settling = t >= 7.0 && t < 7.5;
        if (!settling && (lo < view.lowCents() || hi > view.highCents()))
            ++ticksOutOfView;
    }
    EXPECT_EQ (ticksOutOfView, 0);
    // Smooth: never more than 1/20 of the span (9 pixels of the default graph) in one frame.
    EXPECT_LT (largestStep, PitchRangeFollower::spanCents / 20.0);
}

TEST (PitchRangeFollower, StaysPutWithoutAVoiceAndWhileTheVoiceFits)
{
    PitchRangeFollower view (-900.0);
    view.follow (false, 0.0, 0.0, 0.1);
    EXPECT_EQ (view.lowCents(), -900.0);
    view.follow (true, std::nan (""), 0.0, 0.1);
    EXPECT_EQ (view.lowCents(), -900.0);

    view.follow (true, 0.0, 100.0, 0.1); // first voice: centred on it
    EXPECT_NEAR (view.lowCents(), 50.0 - 900.0, 1e-9);
    const double placed = view.lowCents();
    for (int i = 0; i < 100; ++i)
        view.follow (true, -500.0, 600.0, 1.0 / 30.0); // still fits with the margin: no move
    EXPECT_EQ (view.lowCents(), placed);
}
