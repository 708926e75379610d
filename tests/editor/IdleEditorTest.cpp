#include "EditorTestSupport.h"
#include "editor/HoverTooltips.h"

#include <gtest/gtest.h>

// An editor nobody uses wakes the app as little as it can: the timer ticks slowly without audio and
// comes back at once when audio starts; the tooltip window lives only while the mouse moves over it
// or a tip is on show, and a tip under a resting mouse goes after a while.

namespace
{
struct IdleEditorTest : editortest::EditorFixture
{
};

int tooltipWindowsIn (const juce::Component& parent)
{
    int count = 0;
    for (auto* child : parent.getChildren())
        count += dynamic_cast<juce::TooltipWindow*> (child) != nullptr ? 1 : 0;
    return count;
}
} // namespace

TEST_F (IdleEditorTest, TimerIsSlowWithoutAudioAndFullRateAsSoonAsAudioStarts)
{
    auto& e = openEditor();
    e.timerCallback();
    EXPECT_EQ (e.tickRateHz(), 5) << "no audio, needle at rest";

    // The device opens: the editor hears of it before its next slow tick (the message the processor
    // sends is delivered here by hand, as the message loop would).
    processor.setPlayConfigDetails (2, 2, 44100.0, 256);
    processor.prepareToPlay (44100.0, 256);
    processor.audioStateChanged.dispatchPendingMessages();
    EXPECT_EQ (e.tickRateHz(), 30);
    e.timerCallback();
    EXPECT_EQ (e.tickRateHz(), 30) << "stays at full rate while audio runs";

    processor.releaseResources();
    processor.audioStateChanged.dispatchPendingMessages();
    EXPECT_EQ (e.tickRateHz(), 5);
}

TEST_F (IdleEditorTest, NeedleStillMovingKeepsFullRateAfterAudioStops)
{
    auto& e = openEditor();
    processor.readoutVoiced = true;
    processor.readoutCents = 40.0f;
    e.timerCallback();
    EXPECT_EQ (e.tickRateHz(), 30);

    // Unvoiced: the needle falls back to rest at full rate, then the timer slows down.
    processor.readoutVoiced = false;
    int ticks = 0;
    while (e.tickRateHz() == 30 && ticks < 1000)
    {
        e.timerCallback();
        ++ticks;
    }
    EXPECT_EQ (e.tickRateHz(), 5);
    EXPECT_NEAR (e.smoothedCents, 0.0f, 0.002f);
    EXPECT_GT (ticks, 10) << "the needle is drawn all the way back before the timer slows";
}

TEST_F (IdleEditorTest, ShownGraphWithNothingNewLetsTheTimerSlowDown)
{
    processor.graphShown = true;
    auto& e = openEditor();
    ASSERT_TRUE (e.pitchGraph->isVisible());
    for (int tick = 0; tick < 3; ++tick)
        e.timerCallback();
    EXPECT_EQ (e.tickRateHz(), 5) << "no audio, so nothing for the graph to show";

    processor.setPlayConfigDetails (2, 2, 44100.0, 256);
    processor.prepareToPlay (44100.0, 256);
    processor.audioStateChanged.dispatchPendingMessages();
    e.timerCallback();
    EXPECT_EQ (e.tickRateHz(), 30);
    processor.releaseResources();
}

TEST (HoverTooltips, WindowOnlyWhileTheMouseIsOverTheOwnerOrItsChildren)
{
    juce::Component owner, child, grandchild, elsewhere;
    owner.addAndMakeVisible (child);
    child.addAndMakeVisible (grandchild);
    HoverTooltips tooltips (owner, 700);
    EXPECT_FALSE (tooltips.isActive()) << "no window before the mouse comes";

    struct Step
    {
        const juce::Component* underMouse;
        bool active;
        const char* what;
    };
    const Step steps[] = {{&child, true, "entered a child"},
                          {&grandchild, true, "moved on to a grandchild"},
                          {&owner, true, "over the owner itself"},
                          {&elsewhere, false, "over a component that is not the owner's"},
                          {&owner, true, "back"},
                          {nullptr, false, "left the app's windows"}};
    for (const auto& step : steps)
    {
        tooltips.follow (step.underMouse);
        EXPECT_EQ (tooltips.isActive(), step.active) << step.what;
        EXPECT_EQ (tooltipWindowsIn (owner), step.active ? 1 : 0) << step.what;
    }
}

TEST (HoverTooltips, WindowStaysTheSameWhileTheMouseMovesBetweenChildren)
{
    juce::Component owner, a, b;
    owner.addAndMakeVisible (a);
    owner.addAndMakeVisible (b);
    HoverTooltips tooltips (owner, 700);
    tooltips.follow (&a);
    const auto* window = owner.getChildComponent (owner.getNumChildComponents() - 1);
    tooltips.follow (&b);
    // A tip on show moves on to the next control at once only if its window survives the move.
    EXPECT_EQ (owner.getChildComponent (owner.getNumChildComponents() - 1), window);
    EXPECT_EQ (tooltipWindowsIn (owner), 1);
}

TEST (HoverTooltips, ARestingMouseLetsTheWindowGoUnlessItShowsATip)
{
    juce::Component owner, child;
    owner.setBounds (0, 0, 400, 300);
    owner.addAndMakeVisible (child);
    HoverTooltips tooltips (owner, 700);
    EXPECT_GT (tooltips.restMs(), 700) << "the tip must have had time to appear";

    tooltips.follow (&child);
    tooltips.mouseRested();
    EXPECT_FALSE (tooltips.isActive()) << "nothing on show: no window, no polling";

    tooltips.follow (&child);
    auto* window =
        dynamic_cast<juce::TooltipWindow*> (owner.getChildComponent (owner.getNumChildComponents() - 1));
    ASSERT_NE (window, nullptr);
    window->displayTip ({20, 20}, "a tip");
    ASSERT_TRUE (window->isVisible());
    tooltips.mouseRested();
    EXPECT_TRUE (tooltips.isActive()) << "a tip on show stays while it is read";
    EXPECT_TRUE (window->isVisible());

    // A small move within the control: the tip gets its full time again.
    tooltips.follow (&child);
    tooltips.mouseRested();
    EXPECT_TRUE (tooltips.isActive()) << "the time on show counts from the last move";
    tooltips.mouseRested();
    EXPECT_FALSE (tooltips.isActive()) << "after tipOnShowMs more under a resting mouse, it goes";
    EXPECT_EQ (tooltipWindowsIn (owner), 0);

    tooltips.follow (&child);
    tooltips.follow (nullptr);
    EXPECT_FALSE (tooltips.isActive());
    EXPECT_EQ (tooltipWindowsIn (owner), 0);
}

TEST (HoverTooltips, AMoveThatDoesNotMoveBringsNoWindowBack)
{
    // JUCE sends such a move when the tooltip window goes from under a resting mouse.
    juce::Component owner, child;
    owner.addAndMakeVisible (child);
    HoverTooltips tooltips (owner, 700);
    tooltips.moved (&child, {40, 30});
    EXPECT_TRUE (tooltips.isActive());
    tooltips.mouseRested();
    ASSERT_FALSE (tooltips.isActive());

    tooltips.moved (&child, {40, 30});
    EXPECT_FALSE (tooltips.isActive()) << "the mouse is where it rested";
    tooltips.moved (&child, {41, 30});
    EXPECT_TRUE (tooltips.isActive()) << "a real move, by one pixel";
}
