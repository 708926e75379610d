#pragma once

#include <juce_graphics/juce_graphics.h>

/** Draws straight into the pixels of an opaque ARGB image: copies, one-pixel lines, antialiased
    vertical spans and text masks. It exists because the framework's renderer may allocate when it
    fills paths or pushes a clip; this never does. Everything is clipped to the clip rectangle
    (the image by default), so no coordinate, however wild, writes outside the image. */
class PixelCanvas
{
public:
    /** image: ARGB, opaque; it must outlive the canvas. */
    explicit PixelCanvas (juce::Image& image);

    void setClip (juce::Rectangle<int> area) { clip = area.getIntersection (bounds); }

    /** Copies a same-size image over the whole target (does nothing if the sizes differ). */
    void copyFrom (const juce::Image& source);

    /** Mixes colour into one pixel by coverage 0..1 (outside the clip: nothing). */
    void blend (int x, int y, juce::Colour colour, float coverage);

    /** A one-pixel line at a fractional row y, spread over the two rows it touches. With dashOn > 0,
        runs of dashOn pixels alternate with dashOff gaps, counted from x = 0 so that dashes stand still. */
    void horizontalLine (float y, int x0, int x1, juce::Colour colour, int dashOn = 0, int dashOff = 0);

    /** Column x from top to bottom (fractional rows), the end rows by their coverage. */
    void verticalSpan (int x, float top, float bottom, juce::Colour colour);

    /** Paints colour through the alpha of mask, with mask's top-left at (x, y). */
    void drawMask (const juce::Image& mask, int x, int y, juce::Colour colour);

private:
    juce::Image::BitmapData pixels;
    juce::Rectangle<int> bounds, clip;
};
