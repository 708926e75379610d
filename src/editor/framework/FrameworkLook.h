#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the framework draws for itself (alerts, popup menus, the file chooser's rows, the audio
    settings' lists), made to read right in Arabic as far as the framework's look and feel lets it:

    - a menu item in Arabic is laid out right to left: its text at the right, its tick or submenu arrow
      at the right edge, its shortcut at the left. The arrow points right, where JUCE 7.0.5 opens the
      submenu (the side is chosen in PopupMenu's private window code, with no look-and-feel hook);
    - an alert's icon is drawn whole, inside the window (the stock one hangs over the corner), on the
      right of an Arabic alert, whose lines are then aligned right;
    - the units the framework writes without passing them through its translation ("512 samples",
      "12 bytes", "3.4 KB") are written in Arabic where it draws them.

    The editor's own look (TuneLNF) is built on it; the app also makes it the default look, for the
    wrapper's windows and dialogs. Left-to-right text is drawn as the stock look draws it. */
class FrameworkLook : public juce::LookAndFeel_V4
{
public:
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                            bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon,
                             const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                             bool isDirectory, bool isItemSelected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;

    /** A framework text with a count and a unit it never translates, in the interface language and
        shaped for drawing: "512 samples (11.6 ms)", "12 bytes", "3.4 KB" (as File::descriptionOfSizeInBytes
        writes sizes). Any other text comes back unchanged. */
    static juce::String shownUnits (const juce::String& text);

    /** Where drawAlertBox puts the icon of an alert this size (right to left: at the right). */
    static juce::Rectangle<int> alertIconArea (juce::Rectangle<int> alertBounds, bool rightToLeft);

    /** The alert's icon (warning, information or question), whole within area. */
    static void drawAlertIcon (juce::Graphics&, juce::Rectangle<float> area, juce::MessageBoxIconType);
};
