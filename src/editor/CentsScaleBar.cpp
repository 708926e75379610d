#include "CentsScaleBar.h"

#include "EditorFont.h"
#include "NoteNames.h"
#include "TuneParameters.h"

CentsScaleBar::CentsScaleBar (juce::AudioProcessorValueTreeState& tree, std::function<int()> root)
    : parameters (tree)
    , rootIndex (std::move (root))
{
}

juce::String CentsScaleBar::columnName (int column, int root)
{
    if (column % 2 != 0)
        return {};
    return kRootNames[((column / 2 + root) % 12 + 12) % 12];
}

bool CentsScaleBar::isOn (const juce::String& id) const
{
    const auto* raw = parameters.getRawParameterValue (id);
    return raw != nullptr && raw->load() > 0.5f;
}

void CentsScaleBar::paint (juce::Graphics& g)
{
    const int root = rootIndex();
    const float width = (float) getWidth(), height = (float) getHeight();
    const float rowH = (height - numberHeight - rowGap) / 2.0f;
    const float cw = (width - labelWidth) / 24.0f;
    const float scaleTop = numberHeight + rowH + rowGap;

    g.setColour (juce::Colour (0xffb9bdc3));
    g.setFont (editorFont (10.5f));
    g.drawText ("Bypass", juce::Rectangle<int> (0, numberHeight, 43, (int) rowH),
                juce::Justification::centredRight);
    g.drawText ("Scale", juce::Rectangle<int> (0, (int) scaleTop, 43, (int) rowH),
                juce::Justification::centredRight);

    const juce::Colour off (0xff20242a), nameOff (0xff9aa0a7);
    for (int i = 0; i < 24; ++i)
    {
        const float x = labelWidth + (float) i * cw;
        const bool bypassOn = isOn (TuneParameters::bypassId (i));
        const bool scaleOn = isOn (TuneParameters::degreeId (i));

        g.setColour (juce::Colour (0xff7d838b));
        g.setFont (editorFont (9.0f));
        g.drawText (juce::String (50 * i), juce::Rectangle<int> ((int) x, 0, (int) cw, 12),
                    juce::Justification::centred);

        const juce::Rectangle<float> bypassCell (x + 1.0f, (float) numberHeight, cw - 2.0f, rowH - 1.0f);
        const juce::Rectangle<float> scaleCell (x + 1.0f, scaleTop, cw - 2.0f, rowH - 1.0f);
        g.setColour (bypassOn ? juce::Colour (0xffd99a3a) : off);
        g.fillRoundedRectangle (bypassCell, 3.0f);
        g.setColour (scaleOn ? juce::Colour (0xff0173ca) : off);
        g.fillRoundedRectangle (scaleCell, 3.0f);

        const auto name = columnName (i, root);
        if (name.isEmpty())
            continue;

        auto snapped = [] (juce::Rectangle<float> r)
        {
            return juce::Rectangle<int> (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                                         juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()));
        };
        g.setFont (editorFont (10.0f));
        g.setColour (bypassOn ? juce::Colour (0xff3a2705) : nameOff);
        g.drawText (name, snapped (bypassCell), juce::Justification::centred);
        g.setColour (scaleOn ? juce::Colour (0xff052a44) : nameOff);
        g.drawText (name, snapped (scaleCell), juce::Justification::centred);
    }
}

void CentsScaleBar::mouseDown (const juce::MouseEvent& event)
{
    const int ex = event.getPosition().x, ey = event.getPosition().y;
    if (ex < labelWidth)
        return;

    const float cw = (float) (getWidth() - labelWidth) / 24.0f;
    const int column = juce::jlimit (0, 23, (int) ((float) (ex - labelWidth) / cw));
    const bool bypassRow = (float) ey < numberHeight + (float) (getHeight() - numberHeight - rowGap) / 2.0f;
    const auto id = bypassRow ? TuneParameters::bypassId (column) : TuneParameters::degreeId (column);

    if (auto* parameter = parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
    repaint();
}
