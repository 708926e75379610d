/*
 * Writes into the pixels of an ARGB image through one read-write bitmap lock that is held for the
 * canvas's life. Lines, spans and masks only work out coverage and hand each pixel to blend, which
 * does the clip test and the colour mixing.
 */
#include "editor/graph/PixelCanvas.h"

#include <cmath>
#include <cstring>

PixelCanvas::PixelCanvas (juce::Image& image)
    : pixels (image, juce::Image::BitmapData::readWrite)
    , bounds (image.getBounds())
    , clip (image.getBounds())
{
    jassert (image.getFormat() == juce::Image::ARGB);
}

void PixelCanvas::copyFrom (const juce::Image& source)
{
    // Checking size and format first lets the row copy use the target's width and stride for both
    // images.
    if (source.getBounds() != bounds || source.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < bounds.getHeight(); ++y)
        std::memcpy (pixels.getLinePointer (y), from.getLinePointer (y),
                     (size_t) (bounds.getWidth() * pixels.pixelStride));
}

void PixelCanvas::blend (int x, int y, juce::Colour colour, float coverage)
{
    if (!clip.contains (x, y) || !(coverage > 0.0f))
        return;
    auto* p = reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y));
    const float a = juce::jmin (1.0f, coverage) * colour.getFloatAlpha();
    auto mix = [a] (juce::uint8 from, juce::uint8 to)
    { return (juce::uint8) juce::roundToInt ((float) from + ((float) to - (float) from) * a); };
    // Alpha is forced to 255 for the opaque target. Each channel moves toward the colour by a =
    // coverage x alpha; for example, a = 0.5 takes 0 toward 200 to 100.
    p->setARGB (255, mix (p->getRed(), colour.getRed()), mix (p->getGreen(), colour.getGreen()),
                mix (p->getBlue(), colour.getBlue()));
}

void PixelCanvas::horizontalLine (float y, int x0, int x1, juce::Colour colour, int dashOn, int dashOff)
{
    if (!std::isfinite (y) || y < (float) clip.getY() - 1.0f || y > (float) clip.getBottom())
        return;
    // For y = 10.25, row 10 takes 0.75 of the colour and row 11 takes 0.25.
    const int row = (int) std::floor (y);
    const float lower = y - (float) row; // share of the row below
    x0 = juce::jmax (x0, clip.getX());
    x1 = juce::jmin (x1, clip.getRight());
    const int period = dashOn + dashOff;
    for (int x = x0; x < x1; ++x)
    {
        // Dashes count from absolute x. With 3 on and 2 off, any x whose value mod 5 is 3 or 4 is
        // a gap.
        if (dashOn > 0 && period > 0 && x % period >= dashOn)
            continue;
        blend (x, row, colour, 1.0f - lower);
        blend (x, row + 1, colour, lower);
    }
}

void PixelCanvas::verticalSpan (int x, float top, float bottom, juce::Colour colour)
{
    if (x < clip.getX() || x >= clip.getRight() || !std::isfinite (top) || !std::isfinite (bottom))
        return;
    // Limited to the clip first, so that a span of any length costs at most its height.
    top = juce::jmax (top, (float) clip.getY());
    bottom = juce::jmin (bottom, (float) clip.getBottom());
    if (bottom <= top)
        return;
    for (int row = (int) std::floor (top); (float) row < bottom; ++row)
    {
        // Coverage is the span's overlap with this row. For top 4.5 and bottom 6.25, rows 4, 5 and
        // 6 get 0.5, 1 and 0.25.
        const float cover = juce::jmin (bottom, (float) row + 1.0f) - juce::jmax (top, (float) row);
        blend (x, row, colour, cover);
    }
}

void PixelCanvas::drawMask (const juce::Image& mask, int x, int y, juce::Colour colour)
{
    if (!mask.isValid() || mask.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData from (mask, juce::Image::BitmapData::readOnly);
    const auto area = clip.getIntersection (mask.getBounds().translated (x, y));
    for (int py = area.getY(); py < area.getBottom(); ++py)
        for (int px = area.getX(); px < area.getRight(); ++px)
        {
            // The area lies inside both the clip and the mask, so reading the mask at (px - x, py
            // - y) stays in range.
            const auto* m = reinterpret_cast<const juce::PixelARGB*> (from.getPixelPointer (px - x, py - y));
            if (const auto alpha = m->getAlpha())
                blend (px, py, colour, (float) alpha / 255.0f);
        }
}
