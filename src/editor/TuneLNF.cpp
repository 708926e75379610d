/*
 * Gives the editor's combo boxes, menus and slider text boxes their palette colours. It also draws
 * combo boxes, rotary knobs, tooltips and the corner resizer. Tooltip sizing and drawing both go
 * through tooltipLines with the same font, padding and line height, so the measured bounds and the
 * painted lines agree. Right-to-left lines pass through unchanged, and other lines are wrapped to
 * UiText::tooltipMaxWidth. A knob's pointer angle comes from the slider's start and end angles,
 * and a value arc is added when the slider's "goldArc" property is true.
 */
#include "editor/TuneLNF.h"

#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/text/UiText.h"

#include <cmath>

namespace
{
// Padding in pixels around tooltip text, used by both getTooltipBounds and drawTooltip.
constexpr int kTipPadX = 8, kTipPadY = 4;

juce::StringArray tooltipLines (const juce::String& text)
{
    juce::StringArray given, lines;
    // Splits at the line breaks already in the text; each piece is then kept or wrapped on its
    // own.
    given.addLines (text);
    for (const auto& line : given)
        if (ArabicText::hasRightToLeft (line))
            lines.add (line); // already shaped: drawn as it is
        else
            lines.addArray (
                ArabicText::linesForDisplay (line, UiText::tooltipFont(), UiText::tooltipMaxWidth));
    return lines;
}

int lineHeight()
{
    // For example, a 13-pixel font gives 15.6, rounded up to 16.
    return (int) std::ceil (UiText::tooltipFont().getHeight() * 1.2f);
}
} // namespace

TuneLNF::TuneLNF()
{
    setColour (juce::ComboBox::backgroundColourId, kPanel);
    setColour (juce::ComboBox::textColourId, kText);
    setColour (juce::ComboBox::outlineColourId, kPanelEdge);
    setColour (juce::ComboBox::arrowColourId, kTextDim);
    setColour (juce::PopupMenu::backgroundColourId, kPanel);
    setColour (juce::PopupMenu::textColourId, kText);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kBlueDim);
    setColour (juce::Slider::textBoxTextColourId, kText);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
}

void TuneLNF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                            juce::ComboBox&)
{
    // The half-pixel inset puts the 1-pixel outline on pixel centres. jmax keeps a zero-sized box
    // from getting a negative size.
    const juce::Rectangle<float> body (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                       juce::jmax (0.0f, (float) height - 1.0f));
    g.setColour (kField);
    g.fillRoundedRectangle (body, 5.0f);
    g.setColour (kPanelEdge);
    g.drawRoundedRectangle (body, 5.0f, 1.0f);

    juce::Path arrow;
    const float w = (float) width, h = (float) height;
    // A downward triangle 8 pixels wide and 5 tall, spanning width − 18 to width − 10, with its
    // tip at width − 14.
    arrow.addTriangle (w - 18.0f, h / 2.0f - 2.0f, w - 10.0f, h / 2.0f - 2.0f, w - 14.0f, h / 2.0f + 3.0f);
    g.setColour (kTextDim);
    g.fillPath (arrow);
}

void TuneLNF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label leaves 10 pixels on the left and 16 on the right, which keeps centred text clear
    // of the arrow.
    label.setBounds (10, 1, box.getWidth() - 26, box.getHeight() - 2);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (editorFont (15.0f));
}

void TuneLNF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A slider without the property reads as false, so it gets no arc.
    const bool gold = (bool) slider.getProperties().getWithDefault ("goldArc", false);

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (4.0f);
    // The smaller side sets the radius, so the circle fits a non-square area.
    const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    // Linear: sliderPos 0.5 gives the angle halfway between the start and end angles.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);

    if (gold)
    {
        juce::Path arc;
        // The arc runs from the start angle to the current angle, 1 pixel inside the radius, in
        // the slider's thumb colour.
        arc.addCentredArc (cx, cy, radius - 1.0f, radius - 1.0f, 0.0f, rotaryStartAngle, angle, true);
        g.setColour (slider.findColour (juce::Slider::thumbColourId));
        g.strokePath (
            arc, juce::PathStrokeType (3.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The shadow disc is 3 pixels inside the radius and the body 6, leaving a dark 3-pixel ring
    // around the body.
    const float shadowRadius = radius - 3.0f;
    g.setColour (juce::Colour (0xff0a0b0d));
    g.fillEllipse (cx - shadowRadius, cy - shadowRadius, 2.0f * shadowRadius, 2.0f * shadowRadius);

    const float bodyRadius = radius - 6.0f;
    const juce::Rectangle<float> body (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius,
                                       2.0f * bodyRadius);
    // Radial gradient (last argument true): light at 0.35 radius above the centre, darkening out
    // to the body's bottom edge.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff474950), cx, cy - 0.35f * bodyRadius,
                                             juce::Colour (0xff1e1f23), cx, cy + bodyRadius, true));
    g.fillEllipse (body);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawEllipse (body, 1.1f);

    // Angles run clockwise from twelve o'clock.
    const float sinA = std::sin (angle), cosA = std::cos (angle);
    // The pointer runs from 44% to 90% of the body radius, leaving the centre empty.
    const float inner = 0.44f * bodyRadius, outer = 0.9f * bodyRadius;
    g.setColour (juce::Colour (0xff8bd0e0));
    // x uses sin and y uses −cos, so angle 0 points up and π/2 points right.
    g.drawLine (cx + inner * sinA, cy - inner * cosA, cx + outer * sinA, cy - outer * cosA, 2.6f);
}

juce::Rectangle<int> TuneLNF::getTooltipBounds (const juce::String& text, juce::Point<int> screenPosition,
                                                juce::Rectangle<int> parentArea)
{
    const auto lines = tooltipLines (text);
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = juce::jmax (widest, UiText::tooltipFont().getStringWidthFloat (line));
    // The widest line, rounded up, plus padding on both sides.
    const int w = (int) std::ceil (widest) + 2 * kTipPadX;
    // One lineHeight per line plus top and bottom padding, the same rows drawTooltip removes.
    const int h = lines.size() * lineHeight() + 2 * kTipPadY;
    // In the right half of the parent, the tooltip goes to the left of the pointer with a 12-pixel
    // gap; otherwise it starts 24 pixels to the right.
    const int x =
        screenPosition.x > parentArea.getCentreX() ? screenPosition.x - (w + 12) : screenPosition.x + 24;
    // In the lower half, the tooltip sits above the pointer with a 6-pixel gap; otherwise it sits
    // 6 pixels below.
    const int y =
        screenPosition.y > parentArea.getCentreY() ? screenPosition.y - (h + 6) : screenPosition.y + 6;
    // Shifted as needed to stay inside the parent area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void TuneLNF::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, 5.0f);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 5.0f, 1.0f);

    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (UiText::tooltipFont());
    // Rows are cut from the top at lineHeight each, matching the height that getTooltipBounds
    // measured.
    auto area = juce::Rectangle<int> (width, height).reduced (kTipPadX, kTipPadY);
    for (const auto& line : tooltipLines (text))
        g.drawText (line, area.removeFromTop (lineHeight()),
                    ArabicText::hasRightToLeft (line) ? juce::Justification::centredRight
                                                      : juce::Justification::centredLeft,
                    false);
}

void TuneLNF::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Brighter while hovered or dragged.
    g.setColour (kTextDim.withAlpha (isMouseOver || isMouseDragging ? 0.9f : 0.5f));
    const float right = (float) w - 2.0f, bottom = (float) h - 2.0f;
    // Three diagonal strokes of reach 3, 6 and 9, each ending at the right edge or bottom edge
    // inset by 2 pixels.
    for (const float reach : {3.0f, 6.0f, 9.0f})
        g.drawLine (right - reach, bottom, right, bottom - reach, 1.0f);
}
