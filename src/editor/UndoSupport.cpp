/*
 * Turns Ctrl or Cmd with Z, Shift+Z or Y into undo or redo on the tree's undo manager, after
 * closing any pending step.
 */
#include "editor/UndoSupport.h"

namespace UndoSupport
{
bool handleKey (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& tree)
{
    auto* undo = tree.undoManager;
    const auto mods = key.getModifiers();
    // Returns false without acting, so the key is not consumed.
    if (undo == nullptr || !mods.isCommandDown() || mods.isAltDown())
        return false;

    // Uses the typed character when there is one, otherwise the key code. The extra key-code
    // checks also catch a Z or Y whose typed character differs.
    const auto c = juce::CharacterFunctions::toLowerCase (
        key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode());
    const bool isZ = c == 'z' || key.getKeyCode() == 'Z' || key.getKeyCode() == 'z';
    const bool isY = c == 'y' || key.getKeyCode() == 'Y' || key.getKeyCode() == 'y';
    if (!isZ && !isY)
        return false;

    closeStep (tree); // a change still waiting for the tree's timer is undone too
    if (isZ && !mods.isShiftDown())
        undo->undo();
    else
        undo->redo();
    return true;
}
} // namespace UndoSupport
