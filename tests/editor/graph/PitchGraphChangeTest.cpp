#include "editor/graph/PitchGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// tick() says whether the picture changed, so that a graph with nothing new is not drawn again.

namespace
{
struct PitchGraphChange : ::testing::Test
{
    PitchGraphChange()
    {
        scale.enabledMask = (1u << 0) | (1u << 4) | (1u << 14);
        graph = std::make_unique<PitchGraph> (*fifo, [this] { return scale; });
        graph->setBounds (0, 0, 736, 176);
    }

    void pushVoiced (double seconds, double hz)
    {
        PitchRecord r;
        r.seconds = seconds;
        r.voiced = true;
        r.detectedHz = (float) hz;
        r.targetStep = 4;
        ASSERT_TRUE (fifo->push (r));
    }

    /** Ticks at 30 Hz until a whole second passes without a change; returns how many ticks reported
        one (-1: not still within 20 s). Checks on the way that a tick reporting no change left the
        range within a hundredth of a pixel of where it was at the last change. */
    int changesUntilStill()
    {
        const double pixelsPerCent = graph->plotArea().getHeight() / PitchRangeFollower::spanCents;
        double lowAtChange = graph->range().lowCents();
        int changes = 0, quiet = 0;
        for (int tick = 0; tick < 600 && quiet < 30; ++tick)
        {
            if (graph->tick (1.0 / 30.0))
            {
                ++changes;
                quiet = 0;
                lowAtChange = graph->range().lowCents();
            }
            else
            {
                ++quiet;
                EXPECT_LT (std::abs (graph->range().lowCents() - lowAtChange) * pixelsPerCent, 0.01);
            }
        }
        return quiet >= 30 ? changes : -1;
    }

    GridScale scale;
    std::unique_ptr<PitchRecordFifo> fifo = std::make_unique<PitchRecordFifo>();
    std::unique_ptr<PitchGraph> graph;
};
} // namespace

TEST_F (PitchGraphChange, NothingNewIsNoChange)
{
    for (int tick = 0; tick < 10; ++tick)
        EXPECT_FALSE (graph->tick (1.0 / 30.0)) << "tick " << tick;
    EXPECT_FALSE (graph->tick (0.2)) << "a slow tick alike";
}

TEST_F (PitchGraphChange, AnalysesAndScalesAreChangesUntilTheRangeHasSettled)
{
    pushVoiced (10.0, 300.0);
    EXPECT_TRUE (graph->tick (1.0 / 30.0)) << "a new analysis";
    EXPECT_GE (changesUntilStill(), 0) << "the range settles";
    EXPECT_FALSE (graph->tick (1.0 / 30.0));

    // A voice far above the range: the range glides up over several ticks, each one drawn.
    pushVoiced (10.003, 1200.0);
    EXPECT_TRUE (graph->tick (1.0 / 30.0));
    EXPECT_GT (changesUntilStill(), 3) << "the glide is drawn, not skipped";
    EXPECT_FALSE (graph->tick (1.0 / 30.0));

    scale.enabledMask |= 1u << 10;
    EXPECT_TRUE (graph->tick (1.0 / 30.0)) << "another step on";
    EXPECT_FALSE (graph->tick (1.0 / 30.0));
    scale.stepOffsetCents[4] = 12.5f;
    EXPECT_TRUE (graph->tick (1.0 / 30.0)) << "a step retuned";
    EXPECT_FALSE (graph->tick (1.0 / 30.0));
}

TEST (GridScaleEquality, EveryFieldCountsAndANumberThatIsNotOneEqualsItself)
{
    const GridScale base;
    auto changed = [&] (auto edit)
    {
        GridScale other = base;
        edit (other);
        return other != base;
    };
    EXPECT_FALSE (changed ([] (GridScale&) {}));
    EXPECT_TRUE (changed ([] (GridScale& s) { s.tonicHz += 0.001; }));
    EXPECT_TRUE (changed ([] (GridScale& s) { s.rootIndex = 3; }));
    EXPECT_TRUE (changed ([] (GridScale& s) { s.enabledMask = 1; }));
    EXPECT_TRUE (changed ([] (GridScale& s) { s.bypassMask = 1; }));
    EXPECT_TRUE (changed ([] (GridScale& s) { s.stepOffsetCents[23] = -0.1f; }));

    GridScale odd;
    odd.stepOffsetCents[2] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (odd == GridScale (odd)) << "or a graph fed such a value would redraw at every tick";
}
