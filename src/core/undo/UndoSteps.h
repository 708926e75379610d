#pragma once

#include "core/tuning/StepOffsets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** Undo steps in the parameter tree's own UndoManager, for every change made on the message thread:
    the editor's gestures and a recalled preset.

    The tree copies parameter values into itself on a timer, and only then does a change become an
    undoable action. So every change ends with closeStep(): what it did is recorded at once, as one
    step of its own.

    The step offsets are no parameters, but they enter the same history: storeOffsets() records them
    as an action of the current step, so that one undo restores the steps and their offsets together. */
namespace UndoSteps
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
} // namespace UndoSteps
