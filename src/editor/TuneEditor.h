#pragma once

#include "CentsScaleBar.h"
#include "TuneLNF.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class TuneProcessor;

/** The window content: every control bound to its parameter, the cents meter, the keyboard of enabled
    semitones and the step strip. Fixed at 760 x 506. Message thread only; the processor's readouts are
    atomics, read without locks. The controls are public so that tests can drive them like a user. */
class TuneEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit TuneEditor (TuneProcessor&);
    ~TuneEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Rebuilds the maqam menu (one submenu per family, item ID = catalogue position + 1) in the
        interface language; leaves nothing selected, without notification. */
    void fillMaqamBox();

    /** The catalogue entry the selector should show: the stored "maqam" entry if the step toggles
        match it, else the first entry that matches them, else the stored entry. */
    int currentMaqamIndex() const;

    /** Puts the language button's text and the maqam menu into the interface language, keeping the
        selected entry. */
    void applyLanguage();

    /** Writes the step pattern of catalogue entry `index` into "s0".."s23"; bypasses and root untouched. */
    void loadPreset (int index);

    /** One 30 Hz tick: moves the needle a quarter of the way toward the current readout. */
    void timerCallback() override;

    /** Where paint draws the meter, the control panel and the keyboard. */
    juce::Rectangle<int> meterArea() const;
    juce::Rectangle<int> panelArea() const;
    juce::Rectangle<int> keyboardArea() const;

    /** The meter, designed on 736 x 176 and scaled to r. */
    void drawArc (juce::Graphics&, juce::Rectangle<float> r);
    /** One octave from C; keys lit for the even steps that are on, counted from the root. */
    void drawKeyboard (juce::Graphics&, juce::Rectangle<float> r);
    /** A half-width mark between two keys for every quarter-tone step that is on; root 0 = C. */
    void drawQuarterToneMarks (juce::Graphics&, juce::Rectangle<float> r, int root);

    TuneProcessor& processor;
    TuneLNF lookAndFeel;

    juce::Slider amountKnob, vibratoKnob, speedKnob, tuningSlider;
    juce::ComboBox rootBox, maqamBox;
    juce::TextButton lowLatencyButton, languageButton;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> lowLatencyAttachment;

    juce::Label titleLabel, versionLabel;
    juce::Label correctionLabel, vibratoLabel, speedLabel, rootLabel, scaleLabel;

    std::unique_ptr<CentsScaleBar> scaleBar;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> amountAttachment, vibratoAttachment,
        speedAttachment, tuningAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rootAttachment;

    /** Needle position of the meter in cents; the timer moves it toward the readout. */
    float smoothedCents = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuneEditor)
};
