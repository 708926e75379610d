#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Undo and redo of parameter changes through the parameter tree's own UndoManager.

    The tree copies parameter values into itself on a timer, and only then does a change become an
    undoable action. So every gesture of the editor (a knob drag, a click on a step, a maqam choice)
    ends with closeStep(): what the gesture did is recorded at once, as one step of its own. */
namespace UndoSupport
{
/** Records the parameters' current values in the tree (as part of the current transaction) and
    starts a new transaction. */
void closeStep (juce::AudioProcessorValueTreeState& tree);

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
