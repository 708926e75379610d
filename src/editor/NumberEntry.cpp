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

void keepValueOnBadText (juce::Slider& slider, const juce::String& prefix)
{
    // The attachment's conversion, kept once: a second call must not wrap the first wrapper.
    auto& properties = slider.getProperties();
    if (!properties.contains ("numberEntryWrapped"))
    {
        properties.set ("numberEntryWrapped", true);
        auto convert = slider.valueFromTextFunction;
        slider.getProperties().set ("numberEntryPrefix", prefix);
        slider.valueFromTextFunction = [&slider, convert] (const juce::String& typed)
        {
            const auto skip = slider.getProperties()["numberEntryPrefix"].toString().trim();
            auto text = typed.trim();
            if (skip.isNotEmpty() && text.startsWithIgnoreCase (skip))
                text = text.substring (skip.length());
            if (!holdsNumber (text))
                return slider.getValue();
            return convert != nullptr ? convert (text) : text.getDoubleValue();
        };
    }
    properties.set ("numberEntryPrefix", prefix);
}
} // namespace NumberEntry
