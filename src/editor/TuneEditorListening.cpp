#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "editor/ArabicText.h"
#include "editor/NumberEntry.h"
#include "editor/Palette.h"
#include "editor/TuneEditor.h"
#include "editor/UndoSupport.h"
#include "editor/text/UiText.h"

// The listening controls of the root column: the A4 bar's text, the Mix bar and the Compare (A/B) button.

void TuneEditor::setUpListening()
{
    mixSlider.setSliderStyle (juce::Slider::LinearBar);
    mixSlider.setTextValueSuffix (" %");
    mixSlider.setColour (juce::Slider::trackColourId, kBlueDim);
    mixSlider.setColour (juce::Slider::backgroundColourId, kField);
    mixSlider.setColour (juce::Slider::textBoxTextColourId, kText);
    addAndMakeVisible (mixSlider);
    mixAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        processor.apvts, TuneParameters::mix, mixSlider);
    mixSlider.addListener (&sliderSteps);

    compareButton.setClickingTogglesState (true);
    compareButton.setColour (juce::TextButton::buttonColourId, kField);
    compareButton.setColour (juce::TextButton::buttonOnColourId, kYellow);
    compareButton.setColour (juce::TextButton::textColourOffId, kTextDim);
    compareButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff2a1f00));
    compareButton.setToggleState (processor.compareOn.load(), juce::dontSendNotification);
    compareButton.onClick = [this] { processor.compareOn.store (compareButton.getToggleState()); };
    addAndMakeVisible (compareButton);
}

void TuneEditor::applyListeningLanguage()
{
    // Each bar names what it sets before its value (A4 is notation in both languages); typing a bare
    // number still works, and so does editing the number inside the shown text.
    const auto a4 = juce::String ("A4 ");
    const auto mixName = UiText::get ("caption.mix");
    auto* tuningParameter = processor.apvts.getParameter (TuneParameters::tuning);
    auto* mixParameter = processor.apvts.getParameter (TuneParameters::mix);
    tuningSlider.textFromValueFunction = [a4, tuningParameter] (double v)
    { return a4 + tuningParameter->getText (tuningParameter->convertTo0to1 ((float) v), 0); };
    mixSlider.textFromValueFunction = [mixName, mixParameter] (double v)
    {
        const auto number = mixParameter->getText (mixParameter->convertTo0to1 ((float) v), 0);
        // Arabic reads from the right: the name at the right end, then the value (visual order).
        return UiText::arabic() ? number + " %  " + ArabicText::forDisplay (mixName) : mixName + " " + number;
    };
    mixSlider.setTextValueSuffix (UiText::arabic() ? juce::String() : juce::String (" %"));
    NumberEntry::keepValueOnBadText (tuningSlider, a4);
    NumberEntry::keepValueOnBadText (mixSlider, UiText::arabic() ? juce::String() : mixName);
    tuningSlider.updateText();
    mixSlider.updateText();

    compareButton.setButtonText (UiText::shown ("button.compare"));
    compareButton.setTooltip (UiText::shownWrapped ("tip.compare"));
    mixSlider.setTooltip (UiText::shownWrapped ("tip.mix"));
}
