#pragma once

#include "core/PitchNames.h"
#include "core/graph/PitchRecordFifo.h"
#include "editor/graph/GraphLabels.h"
#include "editor/graph/PitchGrid.h"
#include "editor/graph/PitchHistory.h"
#include "editor/graph/PitchRangeFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The live pitch graph that can take the meter's place: the last six seconds of the detected pitch
    (dim) and the corrected pitch (bright), newest at the right, over lines at the enabled steps.

    Message thread only. tick() drains the processor's queue into the history, reads the scale and moves
    the vertical range; paint() draws the frame into its own image pixel by pixel and copies that out,
    allocating nothing after the first frame. Opaque: it covers the whole meter area. */
class PitchGraph : public juce::Component
{
public:
    /** fifo: the processor's queue of analyses (it must outlive the graph); scaleSource: the grid's
        current scale, called from tick(). */
    PitchGraph (PitchRecordFifo& fifo, std::function<GridScale()> scaleSource);

    /** One timer tick, dtSeconds after the last: drains the queue, reads the scale, follows the voice.
        True when the picture changed: a new analysis, another scale, or the range moved by a
        hundredth of a pixel or more since the last change; an idle graph need not be drawn again. */
    bool tick (double dtSeconds);

    /** Puts note names and legend into a language (renders their masks: allocates, outside paint). */
    void setLanguage (bool english);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Where the traces are drawn, inside the component. */
    juce::Rectangle<int> plotArea() const;
    /** The band above the plot that holds the legend, clear of the grid. */
    juce::Rectangle<int> legendArea() const;
    /** Row of a pitch (cents above 440 Hz) and column of a time, in component coordinates. */
    double yOfCents (double cents) const;
    double xOfSeconds (double seconds) const;

    const PitchHistory& history() const { return points; }
    const PitchRangeFollower& range() const { return follower; }
    const GridScale& scale() const { return currentScale; }

    static constexpr int maxGridLines = 96;

private:
    void drawGrid (class PixelCanvas&);
    void drawTraces (PixelCanvas&);
    void drawLegend (PixelCanvas&);

    PitchRecordFifo& queue;
    std::function<GridScale()> scaleSource;
    GridScale currentScale;
    PitchNames::ScaleSpelling spelling; ///< how the current scale writes its semitones
    PitchHistory points;
    PitchRangeFollower follower;
    double shownLowCents = 0.0; ///< the range's bottom when tick() last reported a change
    GraphLabels labels;
    bool english = true;

    juce::Image background; ///< the empty meter area, drawn once per size
    juce::Image frame;      ///< the frame being drawn, then copied out
    GridLine lines[maxGridLines];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchGraph)
};
