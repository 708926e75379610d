#include "core/undo/UndoSteps.h"

namespace
{
/** A change of the whole set of offsets: perform stores the new set, undo the old one. */
class OffsetsChange : public juce::UndoableAction
{
public:
    OffsetsChange (StepOffsets& o, const StepOffsets::Set& beforeSet, const StepOffsets::Set& afterSet)
        : offsets (o)
        , before (beforeSet)
        , after (afterSet)
    {
    }

    bool perform() override
    {
        offsets.store (after);
        return true;
    }

    bool undo() override
    {
        offsets.store (before);
        return true;
    }

    int getSizeInUnits() override { return (int) sizeof (*this); }

    juce::UndoableAction* createCoalescedAction (juce::UndoableAction* next) override
    {
        auto* later = dynamic_cast<OffsetsChange*> (next);
        if (later == nullptr || &later->offsets != &offsets)
            return nullptr;
        return new OffsetsChange (offsets, before, later->after);
    }

private:
    StepOffsets& offsets;
    const StepOffsets::Set before, after;
};
/** Set while a tuning step runs: controls that follow its parameters (the root box) and close a step
    when they change must not cut it in two. Message thread only. */
int stepsHeld = 0;
} // namespace

namespace UndoSteps
{
void storeOffsets (juce::AudioProcessorValueTreeState& tree, StepOffsets& offsets,
                   const StepOffsets::Set& after)
{
    const auto before = offsets.load();
    if (tree.undoManager == nullptr)
        offsets.store (after);
    else if (before != after)
        tree.undoManager->perform (new OffsetsChange (offsets, before, after));
}

void tuningStep (juce::AudioProcessorValueTreeState& tree, StepOffsets& offsets,
                 const std::function<void()>& change)
{
    closeStep (tree);
    const auto before = offsets.load();
    ++stepsHeld;
    change();
    --stepsHeld;
    const auto after = offsets.load();
    if (tree.undoManager != nullptr && before != after)
    {
        offsets.store (before); // recorded as an action, which stores them again
        tree.undoManager->perform (new OffsetsChange (offsets, before, after));
    }
    closeStep (tree);
}

void closeStep (juce::AudioProcessorValueTreeState& tree)
{
    if (tree.undoManager == nullptr || stepsHeld > 0)
        return;
    tree.copyState(); // flushes the parameters' values into the tree
    tree.undoManager->beginNewTransaction();
}
} // namespace UndoSteps
