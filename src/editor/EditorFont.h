#pragma once

#include <juce_graphics/juce_graphics.h>

/** The default typeface at a given height, plain or bold. The one place that knows how each JUCE
    version spells a font: a height-and-style constructor on 7, FontOptions on 8. */
inline juce::Font editorFont (float height, bool bold = false)
{
    const int style = bold ? juce::Font::bold : juce::Font::plain;
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}
