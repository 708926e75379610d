#pragma once

#include "core/tuning/StepOffsets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Undo and redo of parameter changes through the parameter tree's own UndoManager.

    The tree copies parameter values into itself on a timer, and only then does a change become an
    undoable action. So every gesture of the editor (a knob drag, a click on a step, a maqam choice)
    ends with closeStep(): what the gesture did is recorded at once, as one step of its own.

    The step offsets are no parameters, but they enter the same history: storeOffsets() records them
    as an action of the current step, so that one undo restores the steps and their offsets together. */
namespace UndoSupport
{
/** Records the parameters' current values in the tree (as part of the current transaction) and
    starts a new transaction. */
void closeStep (juce::AudioProcessorValueTreeState& tree);

/** Stores offsets, recorded in the tree's undo history as part of the current step (without an undo
    manager, only stored). Successive stores in one step are merged into one action. */
void storeOffsets (juce::AudioProcessorValueTreeState& tree, StepOffsets& offsets,
                   const StepOffsets::Set& after);

/** Runs change as one undo step of its own: the parameters it sets and the offsets it stores (through
    any path) are undone and redone together. */
void tuningStep (juce::AudioProcessorValueTreeState& tree, StepOffsets& offsets,
                 const std::function<void()>& change);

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
