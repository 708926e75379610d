/*
 * Each function looks up one key of the translation table through UiText in the interface
 * language. heardSoFar and listeningProgress place a whole number between a leading and a trailing
 * text.
 */
#include "editor/detect/DetectTexts.h"

#include "editor/text/UiText.h"

#include <cmath>

// The texts themselves live in the translation table (UiTextTable.cpp); these name the keys.
namespace DetectTexts
{
juce::String detectButton()
{
    return UiText::get ("button.detect");
}

juce::String listening()
{
    return UiText::get ("detect.listening");
}

juce::String heardSoFar (double stableSeconds)
{
    // Rounded to the nearest second: 2.6 gives 3.
    return UiText::get ("detect.heardBefore") + juce::String (juce::roundToInt (stableSeconds)) +
           UiText::get ("detect.heardAfter");
}

juce::String listeningProgress (double stableSeconds, double neededSeconds)
{
    // Whole seconds, never past what is needed: a round may count more before it proposes.
    const int needed = juce::jmax (1, juce::roundToInt (neededSeconds));
    // The needed count is at least 1. The heard count is floored, kept from going negative, and
    // capped at the needed count. For example, needed 5 with 3.7 heard gives "3 of 5", and 7 heard
    // gives "5 of 5".
    const int seconds = juce::jmin (needed, (int) std::floor (juce::jmax (0.0, stableSeconds)));
    // Under one whole second, the plain listening text is shown.
    if (seconds <= 0)
        return listening();
    return UiText::get ("detect.listeningShort") + juce::String (seconds) +
           UiText::get ("detect.progressOf") + juce::String (needed) + UiText::get ("detect.progressAfter");
}

juce::String confidence()
{
    return UiText::get ("detect.confidence");
}

juce::String tonic()
{
    return UiText::get ("detect.tonic");
}

juce::String halfFlat()
{
    return UiText::get ("detect.halfFlat");
}

juce::String apply()
{
    return UiText::get ("detect.apply");
}

juce::String uncertain()
{
    return UiText::get ("detect.uncertain");
}

juce::String withIntonation()
{
    return UiText::get ("detect.withIntonation");
}

juce::String applyTooltip()
{
    return UiText::get ("tip.detectApply");
}

juce::String now()
{
    return UiText::get ("detect.now");
}

juce::String onTonic()
{
    return UiText::get ("detect.onTonic");
}

juce::String follow()
{
    return UiText::get ("detect.follow");
}
} // namespace DetectTexts
