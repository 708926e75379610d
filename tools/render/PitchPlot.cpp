/*
 * Renders PitchPlotData to an image: a panel framed by margins for step labels, time labels, title
 * and legend. The vertical scale comes from centsRange over both tracks; xOf and yOfCents then map
 * time and cents into the panel. Drawing order matters: panel, step grid (one per section when
 * there are sections), time axis, input track, output track, then title and legend, so tracks sit
 * above the grid and the output above the input. writePng encodes the finished image.
 */
#include "PitchPlot.h"

#include "core/PitchNames.h"
#include "core/text/NumberText.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour background (0xff14161a);
const juce::Colour panel (0xff1c1f24);
const juce::Colour sectionShade (0xff232a33);
const juce::Colour gridStep (0xff3a414c);
const juce::Colour gridText (0xffa8b0bc);
const juce::Colour axisText (0xff8a929e);
const juce::Colour inputColour (0xff7f9cc0);
const juce::Colour outputColour (0xffff9a2e);

/** The cents range (above the tonic) that the voiced points cover, robust to a few stray analyses. */
std::pair<double, double> centsRange (const PitchPlotData& d)
{
    // Unvoiced points (hz 0) are skipped; voiced ones become cents above tonicHz, so 2 × tonicHz
    // is 1200.
    std::vector<double> c;
    for (const auto* track : {&d.input, &d.output})
        for (const auto& p : *track)
            if (p.hz > 0.0f)
                c.push_back (1200.0 * std::log2 (p.hz / d.tonicHz));

    // With nothing voiced, the axis falls back to a fixed range a little over an octave.
    if (c.empty())
        return {-100.0, 1300.0};
    std::sort (c.begin(), c.end());
    // The 1st and 99th percentiles, by index. With 1001 points, lo is c[10] and hi is c[990], so
    // up to 10 strays at each end cannot stretch the axis.
    const double lo = c[(size_t) ((double) (c.size() - 1) * 0.01)];
    const double hi = c[(size_t) ((double) (c.size() - 1) * 0.99)];
    // At least an octave, and some room above and below the voice.
    const double mid = 0.5 * (lo + hi);
    // Example: lo 0, hi 700 gives mid 350 and half max(600, 500) = 600, so the axis runs from -250
    // to 950 cents.
    const double half = std::max (600.0, 0.5 * (hi - lo) + 150.0);
    return {mid - half, mid + half};
}

double niceTimeStep (double seconds, int pixels)
{
    // About one tick per 110 pixels. Example: 60 s over 1100 pixels wants 6 s a tick, and the
    // first listed step at least that is 10 s.
    const double wanted = seconds / std::max (1.0, pixels / 110.0);
    for (double s : {0.05, 0.1, 0.2, 0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0})
        if (s >= wanted)
            return s;
    return 1200.0;
}

juce::String timeLabel (double t, double step)
{
    // Fractional steps need decimals: two for 0.05 s ticks, one for 0.1 to 0.5 s.
    if (step < 1.0)
        return juce::String (NumberText::fixed (t, step < 0.1 ? 2 : 1));
    if (t >= 60.0)
        return juce::String ((int) t / 60) + ":" + juce::String ((int) t % 60).paddedLeft ('0', 2);
    return juce::String ((int) std::lround (t));
}
} // namespace

juce::String PitchPlot::stepLabel (int rootIndex, const bool* steps, int step, int octave)
{
    // Bit k is set when step k is on, the form ScaleSpelling takes; that spelling decides sharps
    // or flats for the label.
    std::uint32_t mask = 0;
    for (int k = 0; k < 24; ++k)
        mask |= steps[k] ? 1u << k : 0u;
    return PitchNames::ScaleSpelling (rootIndex, mask)
        .english (PitchNames::stepPitch (rootIndex, step) + 24 * octave, true);
}

juce::Image PitchPlot::draw (const PitchPlotData& d, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    // Example: a 1000-pixel-tall image gives 20, limited to 18.
    const float fontSize = juce::jlimit (10.0f, 18.0f, height / 50.0f);
    bool anyOffset = false; // labels with offsets need a wider margin
    for (const float offset : d.offsetCents)
        anyOffset = anyOffset || offset != 0.0f;
    if (!d.sections.empty())
        for (const float offset : d.sections.front().offsetCents)
            anyOffset = anyOffset || offset != 0.0f;
    // The left margin holds step labels; offsets such as " +12.5" make them longer, hence the
    // wider margin when any offset is non-zero.
    const auto plot = juce::Rectangle<float> (0, 0, (float) width, (float) height)
                          .withTrimmedLeft (fontSize * (anyOffset ? 7.3f : 4.5f))
                          .withTrimmedRight (fontSize * 1.5f)
                          .withTrimmedTop (fontSize * 2.6f)
                          .withTrimmedBottom (fontSize * 2.4f);
    g.setColour (panel);
    g.fillRect (plot);

    // Plain copies: C++17 lambdas cannot capture structured bindings.
    const auto centsSpan = centsRange (d);
    const double loCents = centsSpan.first, hiCents = centsSpan.second;
    // A floor on the length keeps xOf from dividing by zero for an empty take.
    const double seconds = std::max (d.seconds, 1.0e-3);
    auto xOf = [&] (double t) { return plot.getX() + (float) (t / seconds) * plot.getWidth(); };
    auto yOfCents = [&] (double c)
    { return plot.getBottom() - (float) ((c - loCents) / (hiCents - loCents)) * plot.getHeight(); };

    g.setFont (fontSize);

    // Step grid: every enabled step in every octave of the range, labelled where there is room; with
    // sections, each shaded in turn, named, and with its own steps across its own time.
    const auto labelWidth = fontSize * (anyOffset ? 7.0f : 4.2f);
    auto drawGrid = [&] (const bool* steps, const float* offsets, int rootIndex, double shiftCents, float x0,
                         float x1, bool labels)
    {
        float lastLabelY = 1.0e9f;
        // The octave range is widened by one below and includes the ceiling above, so steps from
        // any octave that reach into the range are tried. Steps outside loCents..hiCents are
        // skipped just below.
        for (int octave = (int) std::floor ((loCents - shiftCents) / 1200.0) - 1;
             octave <= (int) std::ceil ((hiCents - shiftCents) / 1200.0); ++octave)
            for (int k = 0; k < 24; ++k)
            {
                if (!steps[k])
                    continue;
                // Example: in octave 1, step 3 with offset +10 and no shift sits at 1200 + 150 +
                // 10 = 1360 cents.
                const double c = shiftCents + 1200.0 * octave + 50.0 * k + offsets[k];
                if (c < loCents || c > hiCents)
                    continue;
                const float y = yOfCents (c);
                g.setColour (k == 0 ? gridStep.brighter (0.4f) : gridStep);
                g.drawHorizontalLine ((int) std::lround (y), x0, x1);
                // A label is skipped when it would sit within about a line's height of the
                // previous one, so crowded quarter-tone steps do not overprint; their grid lines
                // are still drawn.
                if (labels && std::abs (lastLabelY - y) >= fontSize * 1.05f)
                {
                    g.setColour (gridText);
                    const auto offset = offsets[k] == 0.0f
                                            ? juce::String()
                                            : (offsets[k] > 0.0f ? " +" : " ") +
                                                  juce::String (NumberText::fixed (offsets[k], 1));
                    g.drawText (stepLabel (rootIndex, steps, k, octave) + offset,
                                juce::Rectangle<float> (plot.getX() - labelWidth - 4.0f, y - fontSize * 0.6f,
                                                        labelWidth, fontSize * 1.2f),
                                juce::Justification::centredRight, false);
                    lastLabelY = y;
                }
            }
    };
    if (d.sections.empty())
        drawGrid (d.steps, d.offsetCents, d.rootIndex, 0.0, plot.getX(), plot.getRight(), true);
    for (size_t i = 0; i < d.sections.size(); ++i)
    {
        const auto& s = d.sections[i];
        // Section edges are clamped to the panel, and the width below is never negative, so a
        // section outside the take draws nothing.
        const float x0 = std::max (plot.getX(), xOf (s.startSeconds));
        const float x1 = std::min (plot.getRight(), xOf (s.endSeconds));
        g.setColour (i % 2 == 0 ? sectionShade : panel);
        g.fillRect (juce::Rectangle<float> (x0, plot.getY(), std::max (0.0f, x1 - x0), plot.getHeight()));
        // Each section's grid is shifted by its step 0 relative to tonicHz. Only the first section
        // labels its steps, since labels sit in the left margin, which the first section adjoins.
        drawGrid (s.steps, s.offsetCents, s.rootIndex, 1200.0 * std::log2 (s.stepZeroHz / d.tonicHz), x0, x1,
                  i == 0);
        g.setColour (gridText);
        g.drawText (s.name,
                    juce::Rectangle<float> (x0 + 4.0f, plot.getY() + 2.0f, std::max (0.0f, x1 - x0 - 8.0f),
                                            fontSize * 1.3f),
                    juce::Justification::centredLeft, true);
    }

    // Time axis.
    const double step = niceTimeStep (seconds, (int) plot.getWidth());
    g.setColour (axisText);
    // The small tolerance lets a final tick at the take's exact end survive floating-point error
    // from the repeated additions.
    for (double t = 0.0; t <= seconds + 1e-9; t += step)
    {
        const float x = xOf (t);
        g.drawVerticalLine ((int) std::lround (x), plot.getBottom(), plot.getBottom() + fontSize * 0.4f);
        g.drawText (
            timeLabel (t, step),
            juce::Rectangle<float> (x - 40.0f, plot.getBottom() + fontSize * 0.5f, 80.0f, fontSize * 1.3f),
            juce::Justification::centredTop, false);
    }

    // Tracks: consecutive voiced analyses joined, gaps left open. A long take has far more analyses
    // than pixels, so only about two per pixel column are drawn.
    auto drawTrack =
        [&] (const std::vector<PitchFollower::Point>& track, juce::Colour colour, float thickness)
    {
        if (track.empty())
            return;
        // Example: 100000 points over a 1000-pixel panel gives a stride of 50, so about 2000
        // points are drawn.
        const size_t stride =
            std::max<size_t> (1, track.size() / (size_t) std::max (1.0f, 2.0f * plot.getWidth()));
        const double spacing =
            (track.back().seconds - track.front().seconds) / (double) std::max<size_t> (1, track.size() - 1);
        // A gap is a time step well beyond the usual spacing between drawn points; longer than
        // that, or than 20 ms, and points are not joined.
        const double maxGap = std::max (0.02, 2.5 * spacing * (double) stride);

        g.setColour (colour);
        g.saveState();
        // Clipping to the panel keeps lines and dots from spilling into the label margins when a
        // point lies outside the cents range.
        g.reduceClipRegion (plot.toNearestInt());
        const PitchFollower::Point* prev = nullptr;
        for (size_t i = 0; i < track.size(); i += stride)
        {
            const auto& p = track[i];
            if (p.hz <= 0.0f)
            {
                // Any unvoiced point breaks the line, so the next voiced point starts as a dot.
                prev = nullptr;
                continue;
            }
            const float x = xOf (p.seconds), y = yOfCents (1200.0 * std::log2 (p.hz / d.tonicHz));
            // A jump of more than a quarter octave between neighbours is a new note or a tracking
            // slip, not a glide: it is not drawn as a line across the plot.
            if (prev != nullptr && p.seconds - prev->seconds <= maxGap &&
                std::abs (std::log2 (p.hz / prev->hz)) < 0.25)
                g.drawLine (xOf (prev->seconds), yOfCents (1200.0 * std::log2 (prev->hz / d.tonicHz)), x, y,
                            thickness);
            else
                g.fillEllipse (x - thickness * 0.5f, y - thickness * 0.5f, thickness, thickness);
            prev = &p;
        }
        g.restoreState();
    };
    // Example: an 800-pixel-tall image gives 2.67; the input track is drawn 1.4 times thicker
    // beneath the output.
    const float thickness = juce::jlimit (1.5f, 4.0f, height / 300.0f);
    drawTrack (d.input, inputColour, thickness * 1.4f);
    drawTrack (d.output, outputColour, thickness);

    // Title and legend.
    g.setColour (gridText);
    g.drawText (d.title, juce::Rectangle<float> (plot.getX(), 0.0f, plot.getWidth() * 0.6f, fontSize * 2.4f),
                juce::Justification::centredLeft, true);
    auto legend =
        juce::Rectangle<float> (plot.getRight() - fontSize * 14.0f, 0.0f, fontSize * 14.0f, fontSize * 2.4f);
    // Each legend item takes 7 font sizes: a colour bar the track's colour, then its name.
    for (const auto& [name, colour] : {std::pair<const char*, juce::Colour>{"input", inputColour},
                                       std::pair<const char*, juce::Colour>{"output", outputColour}})
    {
        auto item = legend.removeFromLeft (fontSize * 7.0f);
        g.setColour (colour);
        g.fillRect (
            item.removeFromLeft (fontSize * 1.6f).withSizeKeepingCentre (fontSize * 1.4f, thickness * 1.5f));
        g.setColour (gridText);
        g.drawText (name, item.withTrimmedLeft (fontSize * 0.4f), juce::Justification::centredLeft, false);
    }
    g.setColour (axisText);
    // Drawn in the left margin under the step labels, level with the time ticks.
    g.drawText ("time, s",
                juce::Rectangle<float> (0.0f, plot.getBottom() + fontSize * 0.5f, plot.getX() - fontSize,
                                        fontSize * 1.3f),
                juce::Justification::centredRight, false);
    return image;
}

bool PitchPlot::writePng (const juce::Image& image, juce::OutputStream& stream)
{
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, stream);
}
