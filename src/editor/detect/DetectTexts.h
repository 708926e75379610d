#pragma once

#include <juce_core/juce_core.h>

/** The detection panel's texts in the interface language, from the translation table (stored order;
    shape Arabic before drawing). */
namespace DetectTexts
{
juce::String detectButton();
juce::String listening(); ///< shown while there is not enough to propose anything
juce::String heardSoFar (double stableSeconds);
/** Before the first proposal: listening, and how many seconds of steady pitch were heard out of those
    needed ("Listening... 3 of 5 s of steady pitch"; none yet: listening()). */
juce::String listeningProgress (double stableSeconds, double neededSeconds);
juce::String confidence(); ///< the label before a candidate's percentage
juce::String tonic();
juce::String halfFlat(); ///< after a note name
juce::String apply();
juce::String uncertain(); ///< before a best guess whose confidence is below the detector's threshold
juce::String withIntonation();
juce::String applyTooltip();
juce::String now();     ///< before what the recent phrases are in
juce::String onTonic(); ///< between a maqam's name and its tonic's, spaces included ("Saba on D")
juce::String follow();  ///< the Follow switch
} // namespace DetectTexts
