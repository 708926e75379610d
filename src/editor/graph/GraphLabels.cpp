/*
 * Renders each graph text once as white text on a transparent ARGB image sized to the shaped
 * string, so the graph can later stamp it as a mask without laying out text. build renders the 24
 * pitch names, the flat spellings that differ from them and the two legend entries for one
 * language, then records that language.
 */
#include "editor/graph/GraphLabels.h"

#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/graph/GraphNoteNames.h"
#include "editor/text/UiText.h"

juce::String GraphLabels::detectedText (bool english)
{
    return UiText::get ("graph.input", english);
}

juce::String GraphLabels::correctedText (bool english)
{
    return UiText::get ("graph.corrected", english);
}

juce::Image GraphLabels::render (const juce::String& text, float height)
{
    const auto shown = ArabicText::forDisplay (text);
    const auto font = editorFont (height);
    // The width is the shaped text's measured width rounded up plus two pixels, and never below 1.
    const int width = juce::jmax (1, (int) std::ceil (font.getStringWidthFloat (shown)) + 2);
    // Rows are 1.25 times the font height rounded up: at 10.5 that is 13.125, so 14 rows.
    const int rows = (int) std::ceil (height * 1.25f);
    juce::Image image (juce::Image::ARGB, width, rows, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    g.drawText (shown, image.getBounds(), juce::Justification::centredLeft, false);
    return image;
}

void GraphLabels::build (bool english)
{
    for (int q = 0; q < 24; ++q)
    {
        const auto name = graphPitchName (q, english), flat = graphPitchName (q, english, true);
        names[(size_t) q] = render (name, 10.5f);
        // An empty image marks a flat that reads the same as the plain name, and pitchName then
        // falls back to names.
        flatNames[(size_t) q] = flat != name ? render (flat, 10.5f) : juce::Image();
    }
    detected = render (detectedText (english), 10.5f);
    corrected = render (correctedText (english), 10.5f);
    built = true;
    builtEnglish = english;
}
