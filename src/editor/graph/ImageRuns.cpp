/*
 * Walks the clipped part of an ARGB image row by row, groups neighbouring pixels with identical
 * 32-bit values into runs, and fills each run as one rectangle.
 */
#include "editor/graph/ImageRuns.h"

#include <cstring>

void fillFromImageByRuns (juce::Graphics& g, const juce::Image& image)
{
    if (!image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    // Only pixels inside both the clip and the image are read.
    const auto clip = g.getClipBounds().getIntersection (image.getBounds());

    for (int y = clip.getY(); y < clip.getBottom(); ++y)
    {
        const auto* row = reinterpret_cast<const juce::uint32*> (pixels.getLinePointer (y));
        int start = clip.getX();
        while (start < clip.getRight())
        {
            const juce::uint32 value = row[start];
            int end = start + 1;
            while (end < clip.getRight() && row[end] == value)
                ++end;
            juce::PixelARGB p;
            std::memcpy (&p, &value, sizeof (p));
            // Alpha is dropped, so each run is filled opaque with the pixel's red, green and blue.
            g.setColour (juce::Colour (p.getRed(), p.getGreen(), p.getBlue()));
            g.fillRect (start, y, end - start, 1);
            start = end;
        }
    }
}
