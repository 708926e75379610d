#include "editor/graph/PitchGraph.h"

#include "editor/Palette.h"
#include "editor/graph/GridLabelLayout.h"
#include "editor/graph/ImageRuns.h"
#include "editor/graph/PixelCanvas.h"
#include "editor/graph/TraceSpans.h"

#include <cmath>

namespace
{
constexpr int kGutter = 54;              ///< left of the plot: room for the note names
constexpr int kLegendBand = 18;          ///< above the plot: the legend, clear of the grid
constexpr float kNameHeight = 10.0f;     ///< two names closer than this overlap
constexpr float kNameNudge = 2.5f;       ///< how far a name may move from its line to make room
constexpr double kMaxJoinSeconds = 0.05; ///< two analyses further apart than this leave a gap
} // namespace

PitchGraph::PitchGraph (PitchRecordFifo& fifo, std::function<GridScale()> source)
    : queue (fifo)
    , scaleSource (std::move (source))
{
    setOpaque (true);
    if (scaleSource)
        currentScale = scaleSource();
    spelling = PitchNames::ScaleSpelling (currentScale.rootIndex, currentScale.enabledMask);
    // Before any voice: the octave and a half from a fifth below the root.
    follower = PitchRangeFollower (centsAbove440 (currentScale.tonicHz > 0.0 ? currentScale.tonicHz : 440.0) -
                                   700.0);
    shownLowCents = follower.lowCents();
    setLanguage (true);
}

void PitchGraph::setLanguage (bool isEnglish)
{
    english = isEnglish;
    if (!labels.isBuiltFor (english))
        labels.build (english);
    repaint();
}

bool PitchGraph::tick (double dtSeconds)
{
    bool changed = false;
    PitchRecord record;
    while (queue.pop (record))
    {
        points.add (record);
        changed = true;
    }
    if (scaleSource)
    {
        const auto scale = scaleSource();
        if (scale != currentScale)
        {
            changed = true;
            currentScale = scale;
            spelling = PitchNames::ScaleSpelling (scale.rootIndex, scale.enabledMask);
        }
    }

    // The last second's voiced pitches, both traces.
    double lo = 1.0e9, hi = -1.0e9;
    for (int i = points.firstWithin (1.0); i < points.size(); ++i)
    {
        const auto& p = points.fromOldest (i);
        if (!p.voiced)
            continue;
        for (float hz : {p.detectedHz, p.correctedHz})
        {
            const double c = centsAbove440 (hz);
            lo = juce::jmin (lo, c);
            hi = juce::jmax (hi, c);
        }
    }
    follower.follow (hi >= lo, lo, hi, dtSeconds);

    const double pixelsPerCent = plotArea().getHeight() / PitchRangeFollower::spanCents;
    changed = changed || std::abs (follower.lowCents() - shownLowCents) * pixelsPerCent >= 0.01;
    if (changed)
        shownLowCents = follower.lowCents();
    return changed;
}

void PitchGraph::resized()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    background = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
    juce::Graphics g (background);
    g.fillAll (kBg);
    const auto r = getLocalBounds().toFloat();
    g.setColour (kMeterFace); // the meter's own face: switching keeps the frame
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (kMeterEdge);
    g.drawRoundedRectangle (r, 8.0f, 1.0f);
    frame = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true);
}

juce::Rectangle<int> PitchGraph::plotArea() const
{
    return getLocalBounds()
        .withTrimmedLeft (kGutter)
        .withTrimmedRight (10)
        .withTrimmedTop (kLegendBand)
        .withTrimmedBottom (8);
}

juce::Rectangle<int> PitchGraph::legendArea() const
{
    const auto plot = plotArea();
    return {plot.getX(), 2, plot.getWidth(), plot.getY() - 3};
}

double PitchGraph::yOfCents (double cents) const
{
    const auto plot = plotArea();
    return plot.getBottom() -
           (cents - follower.lowCents()) / PitchRangeFollower::spanCents * (double) plot.getHeight();
}

double PitchGraph::xOfSeconds (double seconds) const
{
    const auto plot = plotArea();
    return PitchHistory::xOf (seconds, points.newestSeconds(), plot.getX(), plot.getRight());
}

void PitchGraph::paint (juce::Graphics& g)
{
    if (!frame.isValid() || frame.getBounds() != getLocalBounds())
        resized(); // a paint before any layout: the only time paint allocates
    if (!frame.isValid())
        return;
    {
        PixelCanvas canvas (frame);
        canvas.copyFrom (background);
        drawGrid (canvas);
        drawTraces (canvas);
        drawLegend (canvas);
    }
    // At one physical pixel per pixel the frame goes out as solid runs (no allocation); a scaled
    // display gets the image drawn, smoothed, instead.
    if (std::abs (g.getInternalContext().getPhysicalPixelScaleFactor() - 1.0f) < 0.001f)
        fillFromImageByRuns (g, frame);
    else
        g.drawImage (frame, getLocalBounds().toFloat());
}

void PitchGraph::drawGrid (PixelCanvas& canvas)
{
    const auto plot = plotArea();
    const int count =
        placeGridLines (currentScale, follower.lowCents(), follower.highCents(), lines, maxGridLines);

    // The step the engine holds now is lit: its line nearest the newest corrected pitch.
    int held = -1;
    if (!points.empty() && points.fromOldest (points.size() - 1).voiced)
    {
        const auto& newest = points.fromOldest (points.size() - 1);
        const double cents = centsAbove440 (newest.correctedHz);
        for (int i = 0; i < count; ++i)
            if (lines[i].step == newest.targetStep && lines[i].enabled &&
                (held < 0 || std::abs (lines[i].cents - cents) < std::abs (lines[held].cents - cents)))
                held = i;
    }

    canvas.setClip (plot);
    for (int i = 0; i < count; ++i)
    {
        const auto& line = lines[i];
        const auto y = (float) yOfCents (line.cents);
        const auto grey = i == held ? kDivLight : kDivDark;
        if (line.isRoot)
            canvas.horizontalLine (y, plot.getX(), plot.getRight(),
                                   kBlue.withAlpha (i == held ? 1.0f : 0.75f));
        else if (line.bypassed)
            canvas.horizontalLine (y, plot.getX(), plot.getRight(), grey, 3, 3);
        else
            canvas.horizontalLine (y, plot.getX(), plot.getRight(), grey);
    }

    // Names in the gutter, right-aligned: the held step's and the tonic's always, the others by priority
    // (the root, the steps, the bypassed steps) where they do not overlap.
    GridLabelLayout::Wish wishes[maxGridLines];
    for (int i = 0; i < count; ++i)
    {
        wishes[i].y = (float) yOfCents (lines[i].cents);
        wishes[i].always = i == held || lines[i].isTonic;
        wishes[i].priority = lines[i].isRoot ? 3 : (lines[i].bypassed ? 1 : 2);
    }
    GridLabelLayout::Room room;
    room.height = kNameHeight;
    room.top = 1.0f;
    room.bottom = (float) getHeight() - 1.0f;
    room.nudge = kNameNudge;
    room.focusY = held >= 0 ? wishes[held].y : (float) plot.getCentreY();
    float shownY[maxGridLines];
    GridLabelLayout::place (wishes, count, room, shownY);

    canvas.setClip (getLocalBounds().withWidth (kGutter - 4));
    for (int i = 0; i < count; ++i)
    {
        if (std::isnan (shownY[i]))
            continue;
        const auto& line = lines[i];
        const bool flat = english && spelling.spell (line.pitchClass24).alteration == -2;
        const auto& mask = labels.pitchName (line.pitchClass24, flat);
        const bool bright = line.isRoot || line.isTonic || i == held;
        canvas.drawMask (mask, kGutter - 6 - mask.getWidth(),
                         (int) std::lround (shownY[i]) - mask.getHeight() / 2, bright ? kText : kTextDim);
    }
}

void PitchGraph::drawTraces (PixelCanvas& canvas)
{
    const auto plot = plotArea();
    canvas.setClip (plot);
    const int first = points.firstWithin (PitchHistory::windowSeconds + 0.1);

    for (const bool corrected : {false, true})
    {
        TraceSpans trace (canvas, corrected ? kYellow : kTextDim, corrected ? 1.0f : 0.75f, plot.getX(),
                          plot.getRight());
        const PitchPoint* previous = nullptr;
        for (int i = first; i < points.size(); ++i)
        {
            const auto& p = points.fromOldest (i);
            if (!p.voiced)
            {
                trace.finish();
                previous = nullptr;
                continue;
            }
            const double x = xOfSeconds (p.seconds);
            const double y = yOfCents (centsAbove440 (corrected ? p.correctedHz : p.detectedHz));
            if (previous != nullptr && p.seconds - previous->seconds <= kMaxJoinSeconds)
                trace.lineTo (x, y);
            else
                trace.moveTo (x, y);
            previous = &p;
        }
    }
}

void PitchGraph::drawLegend (PixelCanvas& canvas)
{
    // In the band above the plot, from the plot's reading edge: the left in English, the right in Arabic.
    const auto band = legendArea();
    canvas.setClip (band);
    int x = english ? band.getX() + 8 : band.getRight() - 8;
    for (const bool corrected : {false, true})
    {
        const auto colour = corrected ? kYellow : kTextDim;
        const auto& mask = corrected ? labels.correctedLegend() : labels.detectedLegend();
        const int y = band.getCentreY() - mask.getHeight() / 2;
        const int width = 16 + mask.getWidth();
        const int left = english ? x : x - width;
        // A short stroke of the trace's colour where the entry starts, its name after it.
        const int strokeX = english ? left : left + mask.getWidth() + 4;
        canvas.horizontalLine ((float) y + (float) mask.getHeight() / 2.0f - 0.5f, strokeX, strokeX + 12,
                               colour);
        canvas.drawMask (mask, english ? left + 16 : left, y, colour);
        x += english ? width + 14 : -(width + 14);
    }
}
