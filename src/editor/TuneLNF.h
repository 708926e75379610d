#pragma once

#include "editor/framework/FrameworkLook.h"

/** The editor's dark style: default colours from the palette, and its own knobs and combo boxes;
    menus and alerts as FrameworkLook draws them (right to left in Arabic).
    A knob draws a value arc only when its component property "goldArc" is true. */
class TuneLNF : public FrameworkLook
{
public:
    TuneLNF();

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    /** Tooltips keep the lines they come with (UiText::shownWrapped chose them on the logical text;
        breaking a shaped Arabic line again would scramble it); only a left-to-right line wider than
        UiText::tooltipMaxWidth is broken here. Arabic lines are aligned right. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& text, juce::Point<int> screenPosition,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    /** Three short strokes in the corner's last 10 pixels, clear of the strip's last cell. */
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
};
