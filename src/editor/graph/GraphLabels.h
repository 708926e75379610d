#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Every text the pitch graph shows, rendered once as masks (white text on transparent ARGB) so that a
    frame only copies pixels: the 24 quarter-tone names (and the semitones' flat names, for scales that
    write them) and the two legend entries. Building allocates;
    looking up never does. */
class GraphLabels
{
public:
    /** Renders all texts for a language (the message thread, outside paint). */
    void build (bool english);

    bool isBuiltFor (bool english) const { return built && builtEnglish == english; }

    /** asFlat: a semitone as the flat of the natural above (in English; Arabic names have no sharps). */
    const juce::Image& pitchName (int pitchClass24, bool asFlat = false) const
    {
        const auto q = (size_t) (((pitchClass24 % 24) + 24) % 24);
        return asFlat && flatNames[q].isValid() ? flatNames[q] : names[q];
    }
    const juce::Image& detectedLegend() const { return detected; }
    const juce::Image& correctedLegend() const { return corrected; }

    /** What the legend says, in a language (logical order, before shaping). */
    static juce::String detectedText (bool english);
    static juce::String correctedText (bool english);

private:
    static juce::Image render (const juce::String& text, float height);

    std::array<juce::Image, 24> names, flatNames; ///< flatNames: only where the flat is another name
    juce::Image detected, corrected;
    bool built = false, builtEnglish = false;
};
