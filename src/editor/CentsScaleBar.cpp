/*
 * Draws and edits the 24-column step strip. paint reads the step masks from the parameter tree on
 * every repaint and names each column from the root callback. It uses the same row and column
 * arithmetic as cellArea, inBypassRow and scaleColumnAt, so changing a layout constant moves
 * drawing and hit testing together. A press either starts an offset drag in the scale row through
 * StepOffsetCells, or flips a bypass or degree parameter as one undo step. Drag, release,
 * double-click and wheel reach StepOffsetCells only after setOffsets has given it offsets.
 */
#include "editor/CentsScaleBar.h"

#include "core/PitchNames.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/UndoSupport.h"
#include "editor/text/UiText.h"

CentsScaleBar::CentsScaleBar (juce::AudioProcessorValueTreeState& tree, std::function<int()> root)
    : parameters (tree)
    , rootIndex (std::move (root))
{
}

juce::String CentsScaleBar::columnName (int column, int root, bool arabic, std::uint32_t stepMask)
{
    // The root is folded into 0..11 even when negative: a root of -1 gives ((-1 % 12) + 12) % 12 =
    // 11.
    const int pitch = PitchNames::stepPitch (((root % 12) + 12) % 12, column);
    return arabic ? PitchNames::arabic (pitch, false)
                  : PitchNames::ScaleSpelling (root, stepMask).english (pitch, false, true);
}

juce::Rectangle<float> CentsScaleBar::cellArea (int column, bool scaleRow) const
{
    // The height left after the number strip and the gap is split evenly between the two rows; a
    // height of 60 gives (60 - 13 - 5) / 2 = 21 per row.
    const float rowH = (float) (getHeight() - numberHeight - rowGap) / 2.0f;
    // The width is split into 24 equal columns right of the label column. Each cell is inset one
    // pixel on each side and ends one pixel short at the bottom, so neighbouring cells stay apart.
    const float cw = (float) (getWidth() - labelWidth) / 24.0f;
    const float top = scaleRow ? numberHeight + rowH + rowGap : (float) numberHeight;
    return {labelWidth + (float) column * cw + 1.0f, top, cw - 2.0f, rowH - 1.0f};
}

void CentsScaleBar::paint (juce::Graphics& g)
{
    const int root = rootIndex();
    const float width = (float) getWidth(), height = (float) getHeight();
    const float rowH = (height - numberHeight - rowGap) / 2.0f;
    const float cw = (width - labelWidth) / 24.0f;
    const float scaleTop = numberHeight + rowH + rowGap;

    g.setColour (juce::Colour (0xffb9bdc3));
    g.setFont (editorFont (10.5f));
    // The row names go into a 43-pixel box at x 0, right-justified, which leaves 5 pixels before
    // the cells start at labelWidth.
    g.drawText (UiText::shown ("strip.bypass"), juce::Rectangle<int> (0, numberHeight, 43, (int) rowH),
                juce::Justification::centredRight);
    g.drawText (UiText::shown ("strip.scale"), juce::Rectangle<int> (0, (int) scaleTop, 43, (int) rowH),
                juce::Justification::centredRight);
    const bool arabic = UiText::arabic();
    // The on mask feeds the English spelling of every column, so semitones are spelled after the
    // steps that are switched on.
    const auto stepMask = StepMasks::read (parameters).on;

    const juce::Colour off (0xff20242a), nameOff (0xff9aa0a7);
    // With no offsets attached, a default-constructed Set is drawn and no column counts as being
    // edited (-1).
    const auto offsets = stepOffsets != nullptr ? stepOffsets->load() : StepOffsets::Set{};
    const int editing = offsetCells != nullptr ? offsetCells->editingColumn() : -1;
    const auto masks = StepMasks::read (parameters);
    for (int i = 0; i < 24; ++i)
    {
        const float x = labelWidth + (float) i * cw;
        const bool bypassOn = masks.isBypassed (i);
        const bool scaleOn = masks.isOn (i);

        g.setColour (i == editing ? juce::Colour (0xffd99a3a) : juce::Colour (0xff7d838b));
        g.setFont (editorFont (9.0f));
        // The number row shows each column's cent position, 50 per step (column 3 shows 150). The
        // column being edited shows its formatted offset instead.
        g.drawText (i == editing ? StepOffsetCells::format (offsets[(size_t) i]) : juce::String (50 * i),
                    juce::Rectangle<int> ((int) x, 0, (int) cw, 12), juce::Justification::centred);

        const auto bypassCell = cellArea (i, false), scaleCell = cellArea (i, true);
        g.setColour (bypassOn ? juce::Colour (0xffd99a3a) : off);
        g.fillRoundedRectangle (bypassCell, 3.0f);
        g.setColour (scaleOn ? juce::Colour (0xff0173ca) : off);
        g.fillRoundedRectangle (scaleCell, 3.0f);
        StepOffsetCells::drawMark (g, scaleCell, offsets[(size_t) i], scaleOn);

        const auto name = columnName (i, root, arabic, stepMask);
        // The cells and the offset mark are already drawn; an empty name only skips the two name
        // drawings.
        if (name.isEmpty())
            continue;

        g.setColour (bypassOn ? juce::Colour (0xff3a2705) : nameOff);
        drawCellName (g, name, StepOffsetCells::nameArea (bypassCell, 0.0f));
        g.setColour (scaleOn ? juce::Colour (0xff052a44) : nameOff);
        // The bypass name area gets offset 0, while the scale name area is given the column's
        // offset, so StepOffsetCells can place that name differently.
        drawCellName (g, name, StepOffsetCells::nameArea (scaleCell, offsets[(size_t) i]));
    }
}

void CentsScaleBar::drawCellName (juce::Graphics& g, const juce::String& name, juce::Rectangle<float> area)
{
    // Glyphs never leave the area (drawFittedText would let a narrowed line spill to whole pixels).
    juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (area.getSmallestIntegerContainer());
    const auto box = area.toNearestInt();
    if (!ArabicText::hasRightToLeft (name))
    {
        g.setFont (editorFont (10.0f));
        g.drawFittedText (name, box, juce::Justification::centred, 1, 0.75f);
        return;
    }
    // A traditional name is long for a cell: one word per line, each shaped on its own (wrapping the
    // shaped text would put the words in the wrong order), narrowed a little if it must be.
    juce::StringArray words;
    words.addTokens (name, " ", "");
    g.setFont (editorFont (nameHeight));
    const int lineHeight = 12;
    // The block of lines is centred vertically in the box at 12 pixels per word, so a three-word
    // name takes 36 pixels whatever the box height; anything beyond the box is cut by the clip.
    auto lines = box.withSizeKeepingCentre (box.getWidth(), lineHeight * words.size());
    for (const auto& word : words)
        g.drawFittedText (ArabicText::forDisplay (word), lines.removeFromTop (lineHeight),
                          juce::Justification::centred, 1, 0.75f);
}

void CentsScaleBar::mouseDown (const juce::MouseEvent& event)
{
    const int ex = event.getPosition().x, ey = event.getPosition().y;
    if (ex < labelWidth)
        return;

    const float cw = (float) (getWidth() - labelWidth) / 24.0f;
    // The column comes from x and is clamped to 0..23, so the rightmost pixel cannot give 24.
    const int column = juce::jlimit (0, 23, (int) ((float) (ex - labelWidth) / cw));
    const bool bypassRow = inBypassRow (ey);
    // Only the scale row can start an offset drag; when StepOffsetCells takes the press, no toggle
    // flips.
    if (!bypassRow && offsetCells != nullptr && offsetCells->beginDrag (column, event))
    {
        repaint();
        return;
    }
    const auto id = bypassRow ? TuneParameters::bypassId (column) : TuneParameters::degreeId (column);

    // One click, one undo step.
    UndoSupport::closeStep (parameters);
    if (auto* parameter = parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        // A value above 0.5 reads as on and becomes 0, anything else becomes 1. The change sits
        // inside one begin/end gesture, so the host records a single change.
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
        parameter->endChangeGesture();
    }
    UndoSupport::closeStep (parameters);
    repaint();
}

bool CentsScaleBar::inBypassRow (int y) const
{
    // The threshold is the bypass row's bottom edge. The number strip therefore counts as bypass
    // row and the gap below counts as scale row; tooltipAt filters out the number strip itself.
    return (float) y < numberHeight + (float) (getHeight() - numberHeight - rowGap) / 2.0f;
}

juce::String CentsScaleBar::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String CentsScaleBar::tooltipAt (juce::Point<int> position) const
{
    if (position.y < numberHeight)
        return {};
    return UiText::shownWrapped (inBypassRow (position.y) ? "tip.bypassRow" : "tip.scaleRow");
}

void CentsScaleBar::setOffsets (StepOffsets* offsets)
{
    stepOffsets = offsets;
    // Replacing the offsets destroys the previous StepOffsetCells together with any drag state it
    // held.
    offsetCells = offsets != nullptr ? std::make_unique<StepOffsetCells> (*offsets, &parameters) : nullptr;
    repaint();
}

int CentsScaleBar::scaleColumnAt (juce::Point<int> position) const
{
    const float rowH = (float) (getHeight() - numberHeight - rowGap) / 2.0f;
    // The gap below the bypass row counts as scale row here, as in inBypassRow.
    if (position.x < labelWidth || (float) position.y < numberHeight + rowH)
        return -1;
    const float cw = (float) (getWidth() - labelWidth) / 24.0f;
    return juce::jlimit (0, 23, (int) ((float) (position.x - labelWidth) / cw));
}

void CentsScaleBar::mouseDrag (const juce::MouseEvent& event)
{
    if (offsetCells != nullptr && offsetCells->drag (event))
        repaint();
}

void CentsScaleBar::mouseUp (const juce::MouseEvent&)
{
    if (offsetCells != nullptr)
        offsetCells->endDrag();
    // Repaints after every release, so the number row shows whatever editingColumn() reports once
    // the drag has ended.
    repaint();
}

void CentsScaleBar::mouseDoubleClick (const juce::MouseEvent& event)
{
    const int column = scaleColumnAt (event.getPosition());
    if (offsetCells == nullptr || column < 0)
        return;
    offsetCells->reset (column);
    repaint();
}

void CentsScaleBar::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const int column = scaleColumnAt (event.getPosition());
    if (offsetCells == nullptr || column < 0)
    {
        // Outside the scale row the wheel goes to the base Component, which passes it on to the
        // parent, so an enclosing view can still scroll.
        juce::Component::mouseWheelMove (event, wheel);
        return;
    }
    offsetCells->wheel (column, event, wheel);
    repaint();
}
