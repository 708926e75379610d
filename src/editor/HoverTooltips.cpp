#include "HoverTooltips.h"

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
    startTimer (restMs()); // counted again from this move
}

void HoverTooltips::mouseRested()
{
    if (window != nullptr && window->isVisible())
        return; // the tip stays until the mouse moves, which the window itself watches
    window.reset();
    stopTimer();
}

void HoverTooltips::mouseEnter (const juce::MouseEvent& e)
{
    follow (e.eventComponent);
}

void HoverTooltips::mouseMove (const juce::MouseEvent& e)
{
    follow (e.eventComponent);
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one child for another, the other is already under the mouse: the window stays, so that
    // a tip on show moves on at once.
    follow (e.source.getComponentUnderMouse());
}
