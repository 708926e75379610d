/*
 * Draws and edits the per-step cent offsets shown on the step strip's cells. Alt, Ctrl or Command
 * drags, wheel notches and resets all change one column through set(). set() goes through
 * UndoSupport when a value tree was given and writes straight to the offsets otherwise. newStep()
 * closes the current undo step, so a drag is one undo entry, and wheel notches on the same column
 * no more than a second apart merge into one. editingColumn() tells the drawing code which
 * column's value to show: the dragged one, or the last edited one for 1.2 s after its edit.
 */
#include "editor/tuning/StepOffsetCells.h"

#include "editor/EditorFont.h"
#include "editor/UndoSupport.h"

#include <cmath>

namespace
{
constexpr juce::uint32 kShowValueMs = 1200; ///< how long the value stays up after a wheel notch
constexpr juce::uint32 kWheelStepMs = 1000; ///< notches closer than this make one undo step
const juce::Colour kMarkColour{0xffd99a3a};
} // namespace

StepOffsetCells::StepOffsetCells (StepOffsets& o, juce::AudioProcessorValueTreeState* tree)
    : offsets (o)
    , undoTree (tree)
{
}

// Forgetting the wheel column makes the next notch open a new step instead of joining a drag or
// reset.
void StepOffsetCells::newStep()
{
    wheelColumn = -1;
    if (undoTree != nullptr)
        UndoSupport::closeStep (*undoTree);
}

// Rounds to tenths only to choose the decimals. For example, 12.04 gives 120 tenths, which is
// whole, so no decimal place is asked for; 12.34 gives 123, so one place is shown. Only positive
// values get a plus sign.
juce::String StepOffsetCells::format (float cents)
{
    const float tenths = std::round (cents * 10.0f);
    const bool whole = std::fmod (tenths, 10.0f) == 0.0f;
    return (cents > 0.0f ? "+" : "") + juce::String (cents, whole ? 0 : 1);
}

void StepOffsetCells::drawMark (juce::Graphics& g, juce::Rectangle<float> cell, float cents, bool cellOn)
{
    if (cents == 0.0f)
        return;
    // A tick at the right edge, up to 14 px from the middle at 50 cents.
    const float y = cell.getCentreY() - cents / StepOffsets::maxCents * 14.0f;
    g.setColour (kMarkColour);
    const auto column = tickColumn (cell);
    g.fillRect (juce::Rectangle<float> (column.getX(), y - 1.0f, column.getWidth(), 2.0f));

    g.setColour (cellOn ? juce::Colour (0xff052a44) : juce::Colour (0xffc9ced4));
    g.setFont (editorFont (8.0f));
    g.drawText (format (cents), valueLine (cell).toNearestInt(), juce::Justification::centred, false);
}

juce::Rectangle<float> StepOffsetCells::tickColumn (juce::Rectangle<float> cell)
{
    return cell.withLeft (cell.getRight() - 4.0f).withTrimmedRight (1.0f);
}

juce::Rectangle<float> StepOffsetCells::valueLine (juce::Rectangle<float> cell)
{
    return cell.withTop (cell.getBottom() - 10.0f);
}

juce::Rectangle<float> StepOffsetCells::nameArea (juce::Rectangle<float> cell, float cents)
{
    auto area = cell.reduced (2.0f, 0.0f);
    // Shrinks the name area only when an offset is drawn, matching drawMark, which draws nothing
    // at zero.
    if (cents != 0.0f)
        area = area.withRight (tickColumn (cell).getX() - 1.0f).withBottom (valueLine (cell).getY());
    return area;
}

int StepOffsetCells::editingColumn() const
{
    if (dragColumn >= 0)
        return dragColumn;
    // Unsigned millisecond subtraction keeps the age correct across counter wrap.
    if (lastColumn >= 0 && juce::Time::getMillisecondCounter() - lastEditMs < kShowValueMs)
        return lastColumn;
    return -1;
}

float StepOffsetCells::offset (int column) const
{
    if (column < 0 || column >= StepOffsets::numSteps)
        return 0.0f;
    return offsets.load()[(size_t) column];
}

// column must be in range, because unlike offset() this method does not check it. The recorded
// column and time drive editingColumn().
void StepOffsetCells::set (int column, double cents)
{
    if (undoTree != nullptr)
    {
        auto changed = offsets.load();
        changed[(size_t) column] = StepOffsets::sanitise (cents);
        UndoSupport::storeOffsets (*undoTree, offsets, changed);
    }
    else
        offsets.storeOne (column, cents);
    lastColumn = column;
    lastEditMs = juce::Time::getMillisecondCounter();
}

bool StepOffsetCells::beginDrag (int column, const juce::MouseEvent& event)
{
    // Returns false without modifiers, leaving a plain click for other handling.
    if (!(event.mods.isAltDown() || event.mods.isCtrlDown() || event.mods.isCommandDown()))
        return false;
    newStep();
    dragColumn = column;
    dragCents = offset (column);
    lastY = event.position.y;
    // Writing the unchanged value marks this column as being edited before the mouse moves.
    set (column, dragCents);
    return true;
}

bool StepOffsetCells::drag (const juce::MouseEvent& event)
{
    if (dragColumn < 0)
        return false;
    // Dragging up raises the offset: 20 px up adds 10 cents, or 1 cent with Shift. dragCents
    // accumulates on its own, so small moves are not lost between writes.
    const double centsPerPixel = event.mods.isShiftDown() ? 0.05 : 0.5;
    dragCents = juce::jlimit (-50.0, 50.0, dragCents + (lastY - event.position.y) * centsPerPixel);
    lastY = event.position.y;
    set (dragColumn, dragCents);
    return true;
}

void StepOffsetCells::endDrag()
{
    if (dragColumn >= 0)
        newStep();
    dragColumn = -1;
}

void StepOffsetCells::wheel (int column, const juce::MouseEvent& event,
                             const juce::MouseWheelDetails& details)
{
    // Falls back to horizontal scrolling when there is no vertical movement.
    const float delta = details.deltaY != 0.0f ? details.deltaY : details.deltaX;
    if (delta == 0.0f)
        return;
    const double step = event.mods.isShiftDown() ? 0.1 : 1.0;
    const auto now = juce::Time::getMillisecondCounter();
    if (column != wheelColumn || now - lastWheelMs > kWheelStepMs)
        newStep();
    wheelColumn = column;
    lastWheelMs = now;
    // Only the sign of delta counts, so one notch moves 1 cent (0.1 with Shift) however far the
    // wheel reports turning.
    set (column, offset (column) + (delta > 0.0f ? step : -step) * (details.isReversed ? -1.0 : 1.0));
}

void StepOffsetCells::reset (int column)
{
    // Closing the step before and after keeps the reset as its own undo entry.
    newStep();
    set (column, 0.0);
    newStep();
}
