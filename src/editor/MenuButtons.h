#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The menu of a button that opens one (the Tuning and Presets buttons): buildMenu() shown under the
    button, the chosen item handed to perform(), unless the button has gone meanwhile. */
template <typename ButtonWithMenu>
void showMenuOf (ButtonWithMenu& button)
{
    button.buildMenu().showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (&button),
        [safe = juce::Component::SafePointer<ButtonWithMenu> (&button)] (int itemId)
        {
            if (safe != nullptr && itemId > 0)
                safe->perform (itemId);
        });
}
