#pragma once

#include "core/tuning/StepOffsets.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Editing and showing the per-step offsets on the step strip's scale cells.

    Alt- or Ctrl-drag up/down on a cell: 0.5 cent per pixel (Shift: 0.05, for 0.1-cent steps). The wheel:
    1 cent per notch (Shift: 0.1). Double-click: back to 0. A plain click still flips the step. While an
    edit runs (and for a moment after a wheel notch) the strip shows the value above the cell.

    With an undo tree, each gesture is one undo step (a drag, a double-click, the notches of the wheel on
    one cell less than a second apart), in the parameters' history. */
class StepOffsetCells
{
public:
    explicit StepOffsetCells (StepOffsets& offsets, juce::AudioProcessorValueTreeState* undoTree = nullptr);

    /** The offset mark of one scale cell: nothing at 0; else a tick displaced from the cell's middle
        (up for a raised step) and the signed value at the bottom. */
    static void drawMark (juce::Graphics&, juce::Rectangle<float> cell, float cents, bool cellOn);

    /** Where a cell's mark draws its tick (a column at the cell's right edge) and its value (a line at
        the bottom); the step's name keeps clear of both (nameArea). */
    static juce::Rectangle<float> tickColumn (juce::Rectangle<float> cell);
    static juce::Rectangle<float> valueLine (juce::Rectangle<float> cell);
    /** Where the step's name goes in a cell with this offset: all of it but a margin at each side, and
        without the mark's tick column and value line when the offset is not 0. */
    static juce::Rectangle<float> nameArea (juce::Rectangle<float> cell, float cents);

    /** "+3.5", "-10", "+0.1": whole cents without a decimal. */
    static juce::String format (float cents);

    /** The column being edited, or -1. */
    int editingColumn() const;

    /** A press on a scale cell: starts an offset drag if Alt or Ctrl is held (then the click must not
        flip the step). */
    bool beginDrag (int column, const juce::MouseEvent&);
    /** True while a drag runs (the event was an offset edit). */
    bool drag (const juce::MouseEvent&);
    void endDrag();
    void wheel (int column, const juce::MouseEvent&, const juce::MouseWheelDetails&);
    void reset (int column);

    float offset (int column) const;

private:
    void set (int column, double cents);

    /** Ends the undo step before it, so that this gesture is a step of its own. */
    void newStep();

    StepOffsets& offsets;
    juce::AudioProcessorValueTreeState* undoTree;
    int wheelColumn = -1;
    juce::uint32 lastWheelMs = 0;
    int dragColumn = -1;
    double dragCents = 0.0;
    float lastY = 0.0f;
    int lastColumn = -1;
    juce::uint32 lastEditMs = 0;
};
