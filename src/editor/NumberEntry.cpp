#include "editor/NumberEntry.h"

namespace NumberEntry
{
bool holdsNumber (const juce::String& text)
{
    auto t = text.trim();
    if (t.startsWithChar ('+') || t.startsWithChar ('-'))
        t = t.substring (1);
    const auto number = t.initialSectionContainingOnly ("0123456789.");
    const auto unit = t.substring (number.length());
    return number.containsAnyOf ("0123456789") && number.indexOfChar ('.') == number.lastIndexOfChar ('.') &&
           !unit.containsAnyOf ("0123456789.+-");
}

void keepValueOnBadText (juce::Slider& slider)
{
    auto convert = slider.valueFromTextFunction;
    slider.valueFromTextFunction = [&slider, convert] (const juce::String& text)
    {
        if (!holdsNumber (text))
            return slider.getValue();
        return convert != nullptr ? convert (text) : text.getDoubleValue();
    };
}
} // namespace NumberEntry
