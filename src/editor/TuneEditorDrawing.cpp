/*
 * Paints the editor in design units: it fills the background, applies the current scale, then
 * draws the cents meter (unless the pitch graph is showing), the control panel with its dividers,
 * and the keyboard. The meter maps a 736 by 176 design grid onto whatever rectangle it gets,
 * through the X and Y lambdas, so its curve, ticks, note box and needle keep their proportions at
 * any size. The keyboard lights each of the 12 semitones from the step masks in the parameter
 * tree, counted from the chosen root. It then adds marks for the odd steps that are on. The note
 * name and the needle are read again from the processor's atomic readouts and smoothedCents on
 * every paint.
 */
#include "editor/TuneEditor.h"

#include "core/Maqamat.h"
#include "core/PitchNames.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/EditorScale.h"
#include "editor/Palette.h"
#include "editor/UiLang.h"

#include <cmath>

// What the editor draws itself: the background, the control panel, the cents meter and the keyboard.

void TuneEditor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    // The fill comes before the transform, so the whole window is covered. Everything after it is
    // placed in design coordinates and scaled together.
    g.addTransform (juce::AffineTransform::scale (currentScale()));
    // The meter is drawn only when there is no pitch graph or the graph is hidden.
    if (pitchGraph == nullptr || !pitchGraph->isVisible())
        drawArc (g, meterArea().toFloat());

    // Only used for the horizontal extent of the highlight line, 6 units inside this area on each
    // side.
    const auto area = EditorScale::designBounds().reduced (12);
    const auto panel = panelArea();
    const auto panelF = panel.toFloat();

    // Both gradient points share an x, so the panel shades vertically from slightly bright at the
    // top to slightly dark at the bottom.
    g.setGradientFill (juce::ColourGradient (kPanel.brighter (0.06f), panelF.getX(), panelF.getY(),
                                             kPanel.darker (0.1f), panelF.getX(), panelF.getBottom(), false));
    g.fillRoundedRectangle (panelF, 8.0f);
    g.setColour (kPanelEdge);
    g.drawRoundedRectangle (panelF, 8.0f, 1.0f);

    // One-pixel lines on whole pixel rows and columns, so that they stay crisp.
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawHorizontalLine (panel.getY() + 1, (float) area.getX() + 6.0f, (float) area.getRight() - 6.0f);

    // Dividers in the gaps after the correction and the natural column.
    const float dividerTop = panelF.getY() + 14.0f, dividerBottom = panelF.getBottom() - 14.0f;
    // Each divider is a dark column at the given x with a light column one pixel to its right.
    const int first = layout.dividerAfterAmount, second = layout.dividerAfterNatural;
    const std::pair<int, juce::Colour> dividers[] = {
        {first, kDivDark}, {first + 1, kDivLight}, {second, kDivDark}, {second + 1, kDivLight}};
    for (auto& [x, colour] : dividers)
    {
        g.setColour (colour);
        g.drawVerticalLine (x, dividerTop, dividerBottom);
    }

    // Drawn last, so it sits on top of the panel fill.
    drawKeyboard (g, keyboardArea().toFloat());
}

void TuneEditor::drawArc (juce::Graphics& g, juce::Rectangle<float> r)
{
    // For example, a meter 368 wide gives sx 0.5, so design u 696 lands 348 pixels from the left
    // edge.
    const float sx = r.getWidth() / 736.0f, sy = r.getHeight() / 176.0f;
    auto X = [&] (float u) { return r.getX() + u * sx; };
    auto Y = [&] (float v) { return r.getY() + v * sy; };

    g.setColour (kMeterFace);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (kMeterEdge);
    g.drawRoundedRectangle (r, 8.0f, 1.0f);

    juce::Path curve;
    curve.startNewSubPath (X (40.0f), Y (44.0f));
    // With the control point at (368, 118), the curve's midpoint falls at v 81: 0.25 × 44 + 0.5 ×
    // 118 + 0.25 × 44. Its ends sit on the ±100 tick tops.
    curve.quadraticTo (X (368.0f), Y (118.0f), X (696.0f), Y (44.0f));
    g.setColour (kBlueDim);
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    struct Tick
    {
        float u, top, bottom, labelV;
        const char* label;
    };
    // The tick positions are symmetric about u 368: ±164 for ±50 and ±328 for ±100. This matches
    // the needle mapping, which puts ±100 cents at 368 ± 328.
    const Tick ticks[] = {{40.0f, 44.0f, 60.0f, 70.0f, "-100"},
                          {204.0f, 79.0f, 95.0f, 105.0f, "-50"},
                          {532.0f, 79.0f, 95.0f, 105.0f, "50"},
                          {696.0f, 44.0f, 60.0f, 70.0f, "100"}};
    for (auto& tick : ticks)
    {
        g.setColour (kBlueDim);
        g.drawLine (X (tick.u), Y (tick.top), X (tick.u), Y (tick.bottom), 1.4f);
    }
    g.setColour (juce::Colour (0xff4d6076));
    g.setFont (editorFont (12.0f));
    // Each label is centred in a 48 by 16 box on its tick's u, with its top 12 units above labelV.
    for (auto& tick : ticks)
        g.drawText (tick.label,
                    juce::Rectangle<int> ((int) X (tick.u) - 24, (int) Y (tick.labelV) - 12, 48, 16),
                    juce::Justification::centred, true);

    // Each atomic is loaded once, so the text and the colour agree within a single paint.
    const bool voiced = processor.readoutVoiced.load();
    const int pitch = processor.readoutPitch.load();

    const auto noteBox = noteBoxIn (r);
    g.setColour (juce::Colour (0xff0f2739));
    g.fillRoundedRectangle (noteBox, 6.0f);
    g.setColour (juce::Colour (0xff1c3346));
    g.drawRoundedRectangle (noteBox, 6.0f, 1.0f);

    g.setColour (voiced ? kText : kTextDim);
    g.setFont (noteFont());
    // The text is empty when the input is unvoiced or there is no pitch. The English spelling
    // depends on the root (box id minus 1, never below 0) and on which steps are on; the Arabic
    // name depends only on the pitch.
    const juce::String noteText =
        !voiced || pitch == PitchNames::none
            ? juce::String()
            : (UiLang::english() ? PitchNames::ScaleSpelling (juce::jmax (0, rootBox.getSelectedId() - 1),
                                                              StepMasks::read (processor.apvts).on)
                                       .english (pitch, false, true)
                                 : ArabicText::forDisplay (PitchNames::arabic (pitch, true)));
    // One line with a minimum horizontal scale of 0.7, so a long name is squeezed rather than
    // wrapped.
    g.drawFittedText (noteText, noteBox.toNearestInt(), juce::Justification::centred, 1, 0.7f);

    // A vertical bar that slides sideways: -100 cents at the left end tick, +100 at the right.
    const float n = juce::jlimit (-1.0f, 1.0f, smoothedCents / 100.0f);
    // For example, smoothedCents 50 gives n 0.5 and nx = X(532), the +50 tick; 250 cents clamps to
    // n 1 and the +100 tick.
    const float nx = X (368.0f) + n * (X (696.0f) - X (368.0f));
    // Green within 8 cents either side of zero, blue beyond that, dim blue when unvoiced.
    const juce::Colour needle = voiced ? (std::abs (smoothedCents) < 8.0f ? kGreen : kBlue) : kBlueDim;

    // A wider, translucent bar drawn under the narrower solid one gives the needle a soft edge.
    // Both span 58 design units down from v 34.
    g.setColour (needle.withAlpha (0.3f));
    g.fillRoundedRectangle (nx - 3.0f, Y (34.0f), 6.0f, 58.0f * sy, 3.0f);
    g.setColour (needle);
    g.fillRoundedRectangle (nx - 2.0f, Y (34.0f), 4.0f, 58.0f * sy, 2.0f);
}

juce::Font TuneEditor::noteFont()
{
    return editorFont (15.0f, true);
}

juce::Rectangle<float> TuneEditor::noteBoxIn (juce::Rectangle<float> meter)
{
    // Wide enough for the longest register name (عجم عشيران) with room on both sides.
    const float sx = meter.getWidth() / 736.0f, sy = meter.getHeight() / 176.0f;
    // The box is 104 by 30 design units, centred at u 368 (the needle's zero) and v 111. It uses
    // the same sx and sy as drawArc, so it lines up with the meter.
    return juce::Rectangle<float> (104.0f * sx, 30.0f * sy)
        .withCentre ({meter.getX() + 368.0f * sx, meter.getY() + 111.0f * sy});
}

void TuneEditor::drawKeyboard (juce::Graphics& g, juce::Rectangle<float> r)
{
    // A selected id of 0 (no selection) is treated as id 1, so root − 1 is never negative.
    const int root = juce::jmax (1, rootBox.getSelectedId());
    const auto masks = StepMasks::read (processor.apvts);
    bool lit[12] = {};
    // Maps keyboard semitone i to its degree above the root; semitone degrees are the even steps.
    // For example, root id 3 (semitone 2): key 2 gives degree 0, step 0; key 1 gives ((−1 % 12) +
    // 12) % 12 = 11, step 22. The double modulo keeps negative differences in 0..11.
    for (int i = 0; i < 12; ++i)
        lit[i] = masks.isOn (2 * (((i - root + 1) % 12 + 12) % 12));

    const juce::Colour litColour (0xff0173ca), background (0xff07101a), whiteOff (0xff123044),
        blackOff (0xff0c2032);
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (background);
    g.fillRoundedRectangle (r, 4.0f);

    // The seven white keys share the width equally; black keys are placed relative to this same
    // key width.
    const float kw = w / 7.0f;
    const int whiteSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    for (int j = 0; j < 7; ++j)
    {
        g.setColour (lit[whiteSemitones[j]] ? litColour : whiteOff);
        g.fillRoundedRectangle (x + (float) j * kw + 1.0f, y + 1.0f, kw - 2.0f, h - 2.0f, 1.5f);
    }

    const float bw = 0.6f * kw, bh = 0.62f * h;
    // Boundary j lies between white keys j − 1 and j. Boundary 3 has no black key, so semitones 5
    // and 11 stay white.
    const std::pair<int, int> blackKeys[] = {{1, 1}, {2, 3}, {4, 6}, {5, 8}, {6, 10}}; // boundary, semitone
    for (auto& [boundary, semitone] : blackKeys)
    {
        const float left = x + (float) boundary * kw - bw / 2.0f;
        g.setColour (background);
        // A background-coloured rectangle 2 units wider on each side is drawn first, cutting a gap
        // into the neighbouring white keys.
        g.fillRoundedRectangle (left - 2.0f, y, bw + 4.0f, bh + 2.0f, 2.5f);
        g.setColour (lit[semitone] ? litColour : blackOff);
        g.fillRoundedRectangle (left, y + 1.0f, bw, bh, 1.5f);
    }

    // Passes the root as a 0-based semitone.
    drawQuarterToneMarks (g, r, root - 1);
}

void TuneEditor::drawQuarterToneMarks (juce::Graphics& g, juce::Rectangle<float> r, int root)
{
    // Each key's centre, in key widths from the left: white keys in the middle of their key, black
    // keys on the boundary they straddle.
    const float centreOf[12] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.5f, 4.0f, 4.5f, 5.0f, 5.5f, 6.0f, 6.5f};
    // Each mark is 0.3 key wide and 0.22 of the keyboard's height, and sits 4 units above the
    // bottom edge.
    const float kw = r.getWidth() / 7.0f, markW = 0.3f * kw, markH = 0.22f * r.getHeight();
    g.setColour (juce::Colour (0xff8bd0e0));
    const auto masks = StepMasks::read (processor.apvts);
    // Only odd steps. Step k lies between semitone (k − 1) / 2 above the root and the semitone
    // after it.
    for (int k = 1; k < kNumSteps; k += 2)
    {
        if (!masks.isOn (k))
            continue;
        // Halfway between the semitones below and above; B to the next C ends at the right edge.
        const int below = (root + (k - 1) / 2) % 12;
        // For example, root 0 and k 1: below is 0, and the mark sits at (0.5 + 1.0) / 2 = 0.75 key
        // widths. With below 11 it sits at (6.5 + 7) / 2 = 6.75.
        const float upper = below == 11 ? 7.0f : centreOf[below + 1];
        // The clamp keeps the whole mark inside the keyboard's width.
        const float centre =
            juce::jlimit (markW / 2.0f, 7.0f * kw - markW / 2.0f, 0.5f * (centreOf[below] + upper) * kw);
        g.fillRoundedRectangle (r.getX() + centre - markW / 2.0f, r.getBottom() - markH - 4.0f, markW, markH,
                                1.5f);
    }
}
