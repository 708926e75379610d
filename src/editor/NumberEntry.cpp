#include "editor/NumberEntry.h"

#include "core/text/NumberText.h"

namespace NumberEntry
{
bool holdsNumber (const juce::String& text)
{
    // The number runs up to the first character no number has; what follows is a unit (" Hz", "%")
    // and must hold no digit, so "1-2" or "4 5" are not read as their first number.
    const auto trimmed = text.trim();
    const auto number = trimmed.initialSectionContainingOnly ("+-0123456789.eE");
    const auto unit = trimmed.substring (number.length());
    return NumberText::toDouble (number.toStdString()).has_value() && !unit.containsAnyOf ("0123456789.+-");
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
