/*
 * Adapts framework-drawn widgets to the interface language on top of LookAndFeel_V4. shownUnits
 * rewrites an English "count unit" text in Arabic. Popup menu items, alert boxes, file browser
 * rows and labels use that text, and are drawn mirrored when it reads right to left. Text that
 * needs neither goes to the stock drawing.
 */
#include "editor/framework/FrameworkLook.h"

#include "editor/ArabicText.h"
#include "editor/text/UiText.h"

namespace
{
// The icon is centred in this column: (80 − 52) / 2 gives a 14 px inset.
constexpr int kAlertIconColumn = 80; ///< the stock layout's room for the icon, beside the text
constexpr int kAlertIconSize = 52;

/** "12 bytes" -> {"12", "unit.bytes"}; false for any other text. */
bool splitCountAndUnit (const juce::String& text, juce::String& count, const char*& unitKey,
                        juce::String& rest)
{
    // The units are tried in this order. The leading space keeps a unit from matching in the
    // middle of a word.
    static const std::pair<const char*, const char*> units[] = {{" samples", "unit.samples"},
                                                                {" bytes", "unit.bytes"},
                                                                {" KB", "unit.kb"},
                                                                {" MB", "unit.mb"},
                                                                {" GB", "unit.gb"}};
    for (const auto& [english, key] : units)
    {
        const int at = text.indexOf (english);
        // at <= 0 also rejects a unit with no count before it.
        if (at <= 0)
            continue;
        count = text.substring (0, at);
        // The count may hold only digits and dots, such as "11.6".
        if (!count.containsOnly ("0123456789."))
            continue;
        rest = text.substring (at + (int) std::strlen (english));
        // Only an empty rest or a bracketed note is accepted: "512 samples (11.6 ms)" passes with
        // rest " (11.6 ms)", while "3 bytes left" does not.
        if (rest.isNotEmpty() && !rest.startsWith (" ("))
            continue;
        unitKey = key;
        return true;
    }
    return false;
}
} // namespace

juce::String FrameworkLook::shownUnits (const juce::String& text)
{
    juce::String count, rest;
    const char* unitKey = nullptr;
    // Returned unchanged unless the interface is Arabic and the text matches the pattern.
    if (!UiText::arabic() || !splitCountAndUnit (text, count, unitKey, rest))
        return text;
    // The count, the translated unit and the rest are joined, then shaped for display.
    return ArabicText::forDisplay (count + " " + UiText::get (unitKey) + rest);
}

void FrameworkLook::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                       bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                       const juce::String& text, const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    const auto shown = shownUnits (text);
    // Separators and text with no right-to-left script use the stock item, which still gets the
    // translated units.
    if (isSeparator || !ArabicText::hasRightToLeft (shown))
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked,
                                           hasSubMenu, shown, shortcutKeyText, icon, textColour);
        return;
    }

    // The stock item, mirrored: the start of the line is at the right.
    auto r = area.reduced (1);
    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
        g.setColour (colour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));

    // The horizontal inset is 5 px, or a twentieth of the width on narrow items.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);
    auto font = getPopupMenuFont();
    // The font is capped at the row height / 1.3: a 24 px item, reduced by 1 px on each side to 22
    // px, caps it near 16.9.
    const float maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The submenu arrow, icon or tick goes in a square at the right end, where the mirrored line
    // starts.
    const auto mark = r.removeFromRight (juce::roundToInt (maxFontHeight)).toFloat();
    if (hasSubMenu)
    {
        // It points where the framework opens the submenu: to the right.
        const float arrowH = 0.6f * getPopupMenuFont().getAscent(), x = mark.getCentreX() - arrowH * 0.3f,
                    halfH = mark.getCentreY();
        juce::Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, juce::PathStrokeType (2.0f));
    }
    else if (icon != nullptr)
        icon->drawWithin (
            g, mark, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        // The tick is scaled into the mark square, narrowed by a fifth of its width on each side.
        g.fillPath (tick, tick.getTransformToScaleToFit (mark.reduced (mark.getWidth() / 5, 0), true));
    }

    // A 4 px gap between the mark and the text.
    r.removeFromRight (4);
    g.drawFittedText (shown, r, juce::Justification::centredRight, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        auto small = font;
        small.setHeight (font.getHeight() * 0.75f);
        g.setFont (small);
        // The shortcut is drawn at three-quarter size at the left of the same area the text uses.
        g.drawText (shortcutKeyText, r, juce::Justification::centredLeft, true);
    }
}

juce::Rectangle<int> FrameworkLook::alertIconArea (juce::Rectangle<int> bounds, bool rightToLeft)
{
    const int inset = (kAlertIconColumn - kAlertIconSize) / 2;
    // In right-to-left text the icon sits at the right: right − 14 − 52. It is always 18 px below
    // the top.
    const int x = rightToLeft ? bounds.getRight() - inset - kAlertIconSize : bounds.getX() + inset;
    return {x, bounds.getY() + 18, kAlertIconSize, kAlertIconSize};
}

void FrameworkLook::drawAlertIcon (juce::Graphics& g, juce::Rectangle<float> area,
                                   juce::MessageBoxIconType type)
{
    juce::Path icon;
    char character = '!';
    // This is the warning's colour; every other icon type replaces it below.
    juce::Colour colour (0x66ff2a00);
    if (type == juce::MessageBoxIconType::WarningIcon)
    {
        icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                          area.getBottom());
        icon = icon.createPathWithRoundedCorners (5.0f);
    }
    else
    {
        colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
        // The info icon shows 'i'; any other non-warning type shows '?'.
        character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        icon.addEllipse (area);
    }
    juce::GlyphArrangement glyphs;
    // The glyph is 0.7 of the icon's height and sits 0.12 of the height lower, which centres it in
    // the shape.
    glyphs.addFittedText ({area.getHeight() * 0.7f, juce::Font::bold}, juce::String::charToString (character),
                          area.getX(), area.getY() + area.getHeight() * 0.12f, area.getWidth(),
                          area.getHeight(), juce::Justification::centred, false);
    glyphs.createPath (icon);
    // Even-odd filling makes the glyph's outline cut a hole through the triangle or circle.
    icon.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (icon);
}

void FrameworkLook::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>&,
                                  juce::TextLayout& textLayout)
{
    const float corner = 4.0f;
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), corner, 2.0f);
    const auto bounds = alert.getLocalBounds().reduced (1);
    // The outline is drawn first; the clip then keeps the fill inside the 1 px inset, so the fill
    // leaves the edge visible.
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), corner);

    // The title is the alert's name: in Arabic the whole alert reads from the right.
    const bool rightToLeft = ArabicText::hasRightToLeft (alert.getName());
    const bool hasIcon = alert.getAlertType() != juce::MessageBoxIconType::NoIcon;
    if (hasIcon)
        drawAlertIcon (g, alertIconArea (bounds, rightToLeft).toFloat(), alert.getAlertType());

    // With an icon, left-to-right text starts 80 px in, past the icon column.
    const int iconSpace = hasIcon ? kAlertIconColumn : 0;
    const float layoutWidth = textLayout.getWidth();
    if (rightToLeft)
    {
        // Each line at the right of the text's block, which sits left of the icon.
        for (int i = 0; i < textLayout.getNumLines(); ++i)
        {
            auto& line = textLayout.getLine (i);
            const auto extent = line.getLineBoundsX();
            // Each line is moved so that its end meets the layout's right edge: width 200 with a
            // line ending at 150 from origin 0 gives origin 50.
            line.lineOrigin.x = layoutWidth - (extent.getEnd() - line.lineOrigin.x);
        }
        // The text block ends left of the icon column, or 20 px in from the right when there is no
        // icon.
        const float right = (float) (bounds.getRight() - (hasIcon ? iconSpace : 20));
        textLayout.draw (g, {right - layoutWidth, 30.0f, layoutWidth,
                             (float) (bounds.getHeight() - getAlertWindowButtonHeight() - 20)});
        return;
    }
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    textLayout.draw (g, juce::Rectangle<int> (bounds.getX() + iconSpace, 30, bounds.getWidth(),
                                              bounds.getHeight() - getAlertWindowButtonHeight() - 20)
                            .toFloat());
}

void FrameworkLook::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File& file,
                                        const juce::String& filename, juce::Image* icon,
                                        const juce::String& fileSizeDescription,
                                        const juce::String& fileTimeDescription, bool isDirectory,
                                        bool isItemSelected, int itemIndex,
                                        juce::DirectoryContentsDisplayComponent& component)
{
    // Only the size column goes through shownUnits.
    LookAndFeel_V4::drawFileBrowserRow (g, width, height, file, filename, icon,
                                        shownUnits (fileSizeDescription), fileTimeDescription, isDirectory,
                                        isItemSelected, itemIndex, component);
}

void FrameworkLook::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A combo box shows its item's text in a label: "512 samples (11.6 ms)" in the audio settings.
    const auto shown = shownUnits (label.getText());
    // Text that needs no change, or a label being edited, keeps the stock drawing.
    if (shown == label.getText() || label.isBeingEdited())
    {
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }
    // This repeats the stock label drawing with the translated text: background, text colour
    // dimmed when disabled, border inset, one fitted line at the label's minimum horizontal scale.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const auto font = getLabelFont (label);
    g.setColour (
        label.findColour (juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.setFont (font);
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
    g.drawFittedText (shown, area, label.getJustificationType(), 1, label.getMinimumHorizontalScale());
}
