#pragma once

#include "core/undo/UndoSteps.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Undo and redo in the editor. The steps themselves are UndoSteps' (core), shared with what the
    processor changes on the message thread (a recalled preset); here are the keys and the knobs. */
namespace UndoSupport
{
using UndoSteps::closeStep;
using UndoSteps::storeOffsets;
using UndoSteps::tuningStep;

/** Ctrl+Z undoes; Ctrl+Shift+Z and Ctrl+Y redo (Cmd on macOS). True when the key was one of them. */
bool handleKey (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& tree);

/** Ends a step when a knob drag, or a typed value, is finished. */
class SliderSteps : public juce::Slider::Listener
{
public:
    explicit SliderSteps (juce::AudioProcessorValueTreeState& t)
        : tree (t)
    {
    }
    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override { closeStep (tree); }
    void sliderDragEnded (juce::Slider*) override { closeStep (tree); }

private:
    juce::AudioProcessorValueTreeState& tree;
};
} // namespace UndoSupport
