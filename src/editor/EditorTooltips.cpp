/*
 * Sets each editor control's tooltip from a table that pairs the control with a text key. The text
 * is translated and wrapped by UiText when this runs, so a language change shows only after it
 * runs again.
 */
#include "editor/EditorTooltips.h"

#include "editor/TuneEditor.h"
#include "editor/text/UiText.h"
#include "editor/tuning/TuningButton.h"

namespace EditorTooltips
{
void apply (TuneEditor& e)
{
    // Captions repeat their control's key, so hovering a caption or its knob gives the same text.
    const std::pair<juce::SettableTooltipClient*, const char*> tips[] = {
        {&e.amountKnob, "tip.amount"},       {&e.vibratoKnob, "tip.vibrato"},
        {&e.speedKnob, "tip.speed"},         {&e.rootBox, "tip.root"},
        {&e.tuningSlider, "tip.tuning"},     {&e.lowLatencyButton, "tip.lowLatency"},
        {&e.languageButton, "tip.language"}, {&e.graphButton, "tip.graph"},
        {&e.detectButton, "tip.detect"},     {&e.correctionLabel, "tip.amount"},
        {&e.vibratoLabel, "tip.vibrato"},    {&e.speedLabel, "tip.speed"},
        {&e.rootLabel, "tip.root"},          {&e.scaleLabel, "tip.maqam"},
        {&e.naturalKnob, "tip.natural"},     {&e.naturalLabel, "tip.natural"},
    };
    for (auto& [client, key] : tips)
        client->setTooltip (UiText::shownWrapped (key));
    // The tuning button may not exist, so its tooltip is set only when it is present.
    if (e.tuningButton != nullptr)
        e.tuningButton->setTooltip (UiText::shownWrapped ("tip.tuning.button"));
    // The maqam box's tooltip depends on whether its steps were changed by hand: refreshMaqamBox().
}
} // namespace EditorTooltips
