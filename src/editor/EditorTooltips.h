#pragma once

class TuneEditor;

/** Puts a tooltip on every control of the editor, in the interface language. The step strip
    explains the row under the mouse by itself (CentsScaleBar::getTooltip). */
namespace EditorTooltips
{
void apply (TuneEditor&);
}
