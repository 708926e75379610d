#pragma once

#include "editor/graph/PixelCanvas.h"

#include <cmath>

/** Draws a polyline whose x only grows as one vertical span per pixel column: the column's span covers
    everything the line does inside it, widened by halfWidth. Each column is drawn once, so a steep jump
    is a solid bar and many points per column cost no overdraw. Columns outside the canvas's clip are
    skipped without drawing. */
class TraceSpans
{
public:
    TraceSpans (PixelCanvas& target, juce::Colour lineColour, float halfWidthPixels, int firstColumn,
                int endColumn)
        : canvas (target)
        , colour (lineColour)
        , halfWidth (halfWidthPixels)
        , columnsFrom (firstColumn)
        , columnsTo (endColumn)
    {
    }

    ~TraceSpans() { finish(); }

    /** Starts a new piece at (x, y), ending the previous one. */
    void moveTo (double x, double y)
    {
        finish();
        open = true;
        lastX = x;
        lastY = y;
        column = (int) std::floor (x);
        top = bottom = y;
    }

    /** Continues the piece to (x, y); x below the last one starts a new piece instead. */
    void lineTo (double x, double y)
    {
        if (!open || x < lastX)
        {
            moveTo (x, y);
            return;
        }
        const int endColumn = (int) std::floor (x);
        // Columns before the visible ones need no drawing: jump to the first visible one.
        const int startColumn = juce::jmax (column, columnsFrom - 1);
        for (int c = startColumn; c <= endColumn && c <= columnsTo; ++c)
        {
            if (c != column)
            {
                flush();
                column = c;
                top = 1.0e30;
                bottom = -1.0e30;
            }
            const double from = juce::jmax (lastX, (double) c), to = juce::jmin (x, (double) c + 1.0);
            for (double at : {from, to})
            {
                const double y0 = x > lastX ? lastY + (y - lastY) * (at - lastX) / (x - lastX) : y;
                top = juce::jmin (top, y0);
                bottom = juce::jmax (bottom, y0);
            }
        }
        lastX = x;
        lastY = y;
        if (endColumn > columnsTo)
            finish();
    }

    /** Draws the column still open; the next lineTo starts a new piece. */
    void finish()
    {
        if (open)
            flush();
        open = false;
    }

private:
    void flush()
    {
        if (column >= columnsFrom && column < columnsTo && bottom >= top)
            canvas.verticalSpan (column, (float) (top - halfWidth), (float) (bottom + halfWidth), colour);
    }

    PixelCanvas& canvas;
    juce::Colour colour;
    double halfWidth;
    int columnsFrom, columnsTo;
    bool open = false;
    double lastX = 0.0, lastY = 0.0, top = 0.0, bottom = 0.0;
    int column = 0;
};
