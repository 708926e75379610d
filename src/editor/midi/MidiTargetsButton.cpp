/*
 * Builds the header toggle and binds it to the midiTargets parameter through an attachment, then
 * sets its colours and its text in the interface language.
 */
#include "editor/midi/MidiTargetsButton.h"

#include "core/TuneParameters.h"
#include "editor/Palette.h"
#include "editor/UndoSupport.h"
#include "editor/text/UiText.h"

MidiTargetsButton::MidiTargetsButton (juce::AudioProcessorValueTreeState& tree)
    : attachment (tree, TuneParameters::midiTargets, *this)
{
    setClickingTogglesState (true);
    setColour (juce::TextButton::buttonColourId, kField);
    setColour (juce::TextButton::buttonOnColourId, kGreen);
    setColour (juce::TextButton::textColourOffId, kTextDim);
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xff04231a));
    // Each click ends the current undo step, so one click makes one undo entry.
    onClick = [&tree] { UndoSupport::closeStep (tree); };
    applyLanguage();
}

void MidiTargetsButton::applyLanguage()
{
    setButtonText (UiText::shown ("button.midiTargets"));
    setTooltip (UiText::shownWrapped ("tip.midiTargets"));
}
