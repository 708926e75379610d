#include "editor/HoverTooltips.h"

HoverTooltips::HoverTooltips (juce::Component& ownerIn, int millisecondsBeforeTipAppears)
    : owner (ownerIn)
    , delayMs (millisecondsBeforeTipAppears)
{
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    owner.removeMouseListener (this);
}

void HoverTooltips::follow (const juce::Component* underMouse)
{
    const bool over = underMouse != nullptr && (underMouse == &owner || owner.isParentOf (underMouse));
    if (!over)
    {
        window.reset();
        stopTimer();
        return;
    }
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);
    tipHadItsTime = false;
    startTimer (restMs()); // counted again from this move
}

void HoverTooltips::mouseRested()
{
    if (window != nullptr && window->isVisible() && !tipHadItsTime)
    {
        // Being read: the window itself hides the tip when the mouse moves on.
        tipHadItsTime = true;
        startTimer (tipOnShowMs);
        return;
    }
    window.reset();
    stopTimer();
    tipHadItsTime = false;
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)
{
    follow (e.eventComponent);
}

void HoverTooltips::moved (const juce::Component* underMouse, juce::Point<int> screenPosition)
{
    if (lastMoveAt == screenPosition)
        return;
    lastMoveAt = screenPosition;
    follow (underMouse);
}

void HoverTooltips::mouseMove (const juce::MouseEvent& e)
{
    moved (e.eventComponent, e.getScreenPosition());
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one child for another, the other is already under the mouse: the window stays, so that
    // a tip on show moves on at once.
    follow (e.source.getComponentUnderMouse());
}
