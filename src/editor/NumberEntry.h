#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Typed values in a slider's text box. */
namespace NumberEntry
{
/** Makes the slider keep its value when the typed text holds no number ("abc"), instead of reading
    it as 0 and jumping to the bottom of its range. Call after the parameter attachment, whose text
    conversion it keeps for everything else. A prefix the slider shows before the number ("A4 ") is
    skipped when the typed text starts with it. Calling it again replaces the earlier prefix. */
void keepValueOnBadText (juce::Slider&, const juce::String& prefix = {});

/** True when text reads as a number, with an optional unit after it ("415", " 432.5 Hz", "-3"). */
bool holdsNumber (const juce::String& text);
} // namespace NumberEntry
