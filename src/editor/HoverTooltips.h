#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

/** The tooltip window of a component, alive only while the mouse moves over that component or one of
    its children, and while a tip is on show (at most tipOnShowMs under a resting mouse, as many
    desktops do). JUCE's tooltip window asks the display where the mouse is eight times a second for
    as long as it exists; an editor under a resting mouse, or under none, should cost nothing.
    Message thread only. */
class HoverTooltips : private juce::MouseListener, private juce::Timer
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    /** True while the tooltip window exists. */
    bool isActive() const { return window != nullptr; }

    /** The mouse moved and is now over `underMouse` (nullptr: over nothing of this app): a tooltip
        window while that is the owner or one of its children, none otherwise. */
    void follow (const juce::Component* underMouse);

    /** A mouse move over `underMouse`, to a point on the screen. JUCE also sends one, to where the mouse
        already is, when a component appears or goes under it (the tooltip window too): a move that
        does not move is ignored, or a resting mouse would bring the tip back for ever. */
    void moved (const juce::Component* underMouse, juce::Point<int> screenPosition);

    /** The mouse has rested for restMs: the window goes, unless it shows a tip; then it goes after
        tipOnShowMs more. The timer calls this; tests may too. */
    void mouseRested();

    /** Long enough for the tip to appear under a resting mouse before the window goes. */
    int restMs() const { return delayMs + 800; }
    /** How long a tip stays on show under a mouse that does not move. */
    static constexpr int tipOnShowMs = 10000;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override { mouseRested(); }

    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;
    bool tipHadItsTime = false; ///< the tip was on show at the first rest: the next rest ends it
    std::optional<juce::Point<int>> lastMoveAt;

    JUCE_DECLARE_NON_COPYABLE (HoverTooltips)
};
