#pragma once

#include "editor/tuning/StepOffsetCells.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The strip of the 24 quarter-tone steps above the root: an upper row of bypass toggles ("b0".."b23")
    and a lower row of scale toggles ("s0".."s23"). A click flips one toggle; every column is named
    after its note, counted from the current root. Holds no copy of the toggles. */
class CentsScaleBar : public juce::Component, public juce::TooltipClient
{
public:
    /** rootIndex returns the current root, 0 (C) to 11 (B); it must not be empty. */
    CentsScaleBar (juce::AudioProcessorValueTreeState& parameters, std::function<int()> rootIndex);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

    /** Shows and edits these per-step offsets on the scale cells (see StepOffsetCells); none by default. */
    void setOffsets (StepOffsets* offsets);

    /** Explains the row under the mouse (bypass or scale), in the interface language. */
    juce::String getTooltip() override;
    /** The tooltip for a point in this component's coordinates. */
    juce::String tooltipAt (juce::Point<int> position) const;

    /** Note name of a column for a root (0 = C), as PitchNames spells it: "E", "E½♭", "F½♯" in English,
        semitones as the steps that are on spell them (stepMask: "B♭" in Ajam on B♭); the traditional
        degree name in Arabic (stored form, not shaped). */
    static juce::String columnName (int column, int root, bool arabic = false, std::uint32_t stepMask = 0);

    /** Where column 0..23 of the bypass row or of the scale row is drawn. */
    juce::Rectangle<float> cellArea (int column, bool scaleRow) const;

    static constexpr int labelWidth = 48;      ///< row-name column on the left
    static constexpr int numberHeight = 13;    ///< strip of cent numbers on top
    static constexpr int rowGap = 5;           ///< between the bypass and the scale row
    static constexpr float nameHeight = 10.0f; ///< the font of the Arabic degree names

private:
    bool inBypassRow (int y) const;
    /** A column's name in the area StepOffsetCells::nameArea leaves it. */
    static void drawCellName (juce::Graphics&, const juce::String& name, juce::Rectangle<float> area);
    /** The scale-row column under a point, or -1 (label column, bypass row). */
    int scaleColumnAt (juce::Point<int> position) const;

    juce::AudioProcessorValueTreeState& parameters;
    std::function<int()> rootIndex;
    StepOffsets* stepOffsets = nullptr;
    std::unique_ptr<StepOffsetCells> offsetCells;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CentsScaleBar)
};
