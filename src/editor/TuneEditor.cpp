#include "editor/TuneEditor.h"

#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/PitchNames.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/EditorScale.h"
#include "editor/EditorTooltips.h"
#include "editor/NumberEntry.h"
#include "editor/Palette.h"
#include "editor/UiLang.h"
#include "editor/detect/DetectTexts.h"
#include "editor/text/UiText.h"
#include "editor/text/WrapperTexts.h"

#include <cmath>

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

const char* const kVersionLine = "v" MIRVANE_VERSION "  |  mirvane.example.org";
} // namespace

TuneEditor::TuneEditor (TuneProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , sliderSteps (p.apvts)
{
    using namespace TuneParameters;
    setLookAndFeel (&lookAndFeel);
    if (juce::JUCEApplicationBase::isStandaloneApp())
    {
        appLook = std::make_unique<FrameworkLook>();
        juce::LookAndFeel::setDefaultLookAndFeel (appLook.get());
    }

    // Knobs: a 270 degree sweep through the top, text box below.
    for (auto* knob : {&amountKnob, &vibratoKnob, &speedKnob, &naturalKnob})
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setRotaryParameters (5.0f * kPi / 4.0f, 11.0f * kPi / 4.0f, true);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 18);
        knob->setColour (juce::Slider::thumbColourId, knob == &amountKnob ? kYellow : kBlue);
        knob->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        knob->setColour (juce::Slider::textBoxTextColourId, kText);
        knob->setTextValueSuffix (" %");
    }
    // "speed" brings its own text ("4 ms"); vibrato sweeps from twelve to nine o'clock.
    speedKnob.setTextValueSuffix ({});
    amountKnob.getProperties().set ("goldArc", true);
    vibratoKnob.setRotaryParameters (0.0f, 3.0f * kPi / 2.0f, true);
    for (auto* knob : {&amountKnob, &vibratoKnob, &speedKnob, &naturalKnob})
        addAndMakeVisible (*knob);

    tuningSlider.setSliderStyle (juce::Slider::LinearBar);
    tuningSlider.setTextValueSuffix (" Hz");
    tuningSlider.setColour (juce::Slider::trackColourId, kField);
    tuningSlider.setColour (juce::Slider::backgroundColourId, kField);
    tuningSlider.setColour (juce::Slider::textBoxTextColourId, kText);
    addAndMakeVisible (tuningSlider);

    for (int i = 0; i < 12; ++i)
        rootBox.addItem (kRootNames[i], i + 1);
    addAndMakeVisible (rootBox);
    fillMaqamBox();
    addAndMakeVisible (maqamBox);

    languageButton.setColour (juce::TextButton::buttonColourId, kField);
    languageButton.setColour (juce::TextButton::textColourOffId, kText);
    languageButton.onClick = [this]
    {
        UiLang::setEnglish (!UiLang::english());
        applyLanguage();
    };
    addAndMakeVisible (languageButton);

    // Caption texts come from applyLanguage.
    for (auto* label : {&correctionLabel, &vibratoLabel, &speedLabel, &naturalLabel, &rootLabel, &scaleLabel})
    {
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, kLabel);
        label->setFont (editorFont (12.5f));
        addAndMakeVisible (*label);
    }

    titleLabel.setText (processor.getName(), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, kText);
    titleLabel.setFont (editorFont (18.0f, true));
    addAndMakeVisible (titleLabel);

    versionLabel.setText (kVersionLine, juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, kTextDim);
    versionLabel.setFont (editorFont (11.5f));
    versionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (versionLabel);

    lowLatencyButton.setClickingTogglesState (true);
    lowLatencyButton.setColour (juce::TextButton::buttonColourId, kField);
    lowLatencyButton.setColour (juce::TextButton::buttonOnColourId, kGreen);
    lowLatencyButton.setColour (juce::TextButton::textColourOffId, kTextDim);
    lowLatencyButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff04231a));
    addAndMakeVisible (lowLatencyButton);

    detectButton.setClickingTogglesState (true);
    detectButton.setColour (juce::TextButton::buttonColourId, kField);
    detectButton.setColour (juce::TextButton::buttonOnColourId, kGreen);
    detectButton.setColour (juce::TextButton::textColourOffId, kTextDim);
    detectButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff04231a));
    detectButton.onClick = [this] { setDetecting (detectButton.getToggleState()); };
    addAndMakeVisible (detectButton);
    detectPanel = std::make_unique<DetectPanel> (processor,
                                                 [this]
                                                 {
                                                     // Following goes on from the maqam applied.
                                                     if (!processor.followOn.load())
                                                         setDetecting (false);
                                                     maqamBox.setSelectedId (currentMaqamIndex() + 1,
                                                                             juce::dontSendNotification);
                                                     repaint();
                                                 });
    addChildComponent (*detectPanel);

    auto& tree = processor.apvts;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    lowLatencyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, lowLatency, lowLatencyButton);
    amountAttachment = std::make_unique<SliderAttachment> (tree, amount, amountKnob);
    vibratoAttachment = std::make_unique<SliderAttachment> (tree, vibrato, vibratoKnob);
    speedAttachment = std::make_unique<SliderAttachment> (tree, speed, speedKnob);
    naturalAttachment = std::make_unique<SliderAttachment> (tree, natural, naturalKnob);
    tuningAttachment = std::make_unique<SliderAttachment> (tree, tuning, tuningSlider);
    rootAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, root, rootBox);

    // A typed value that is not a number leaves the control as it was.
    for (auto* slider : {&amountKnob, &vibratoKnob, &speedKnob, &naturalKnob, &tuningSlider})
    {
        NumberEntry::keepValueOnBadText (*slider);
        slider->addListener (&sliderSteps);
    }
    rootBox.onChange = [this] { UndoSupport::closeStep (processor.apvts); };
    lowLatencyButton.onClick = [this] { UndoSupport::closeStep (processor.apvts); };

    // Shown before the handler is installed, so that opening the editor never rewrites the toggles.
    // Choosing the entry already shown restores its steps: the box shows no selection (id 0) when
    // the steps differ from every entry.
    refreshMaqamBox();
    maqamBox.onChange = [this]
    {
        const int index = maqamBox.getSelectedId() - 1;
        if (index < 0)
            return;
        UndoSupport::closeStep (processor.apvts);
        loadPreset (index); // the entry and its steps, as one gesture
        UndoSupport::closeStep (processor.apvts);
        refreshMaqamBox();
    };
    for (int k = 0; k < kNumSteps; ++k)
    {
        tree.addParameterListener (TuneParameters::degreeId (k), this);
        tree.addParameterListener (TuneParameters::bypassId (k), this);
    }
    tree.addParameterListener (TuneParameters::root, this);
    tree.addParameterListener (TuneParameters::maqam, this);

    scaleBar = std::make_unique<CentsScaleBar> (tree,
                                                [this]
                                                {
                                                    const int id = rootBox.getSelectedId();
                                                    return id < 2 ? 0 : id - 1;
                                                });
    addAndMakeVisible (*scaleBar);
    scaleBar->setOffsets (&processor.stepOffsets);
    offsetsSeen = processor.stepOffsets.generation();

    tuningButton = std::make_unique<TuningButton> (processor);
    tuningButton->onTuningLoaded = [this] (const juce::String& name)
    {
        // Shaped pieces in visual order: in Arabic the label is read first, at the right.
        const auto label = UiText::shown ("notice.tuningLoaded");
        showNotice (UiText::arabic() ? name + " " + label : label + " " + name);
    };
    tuningButton->onTuningChanged = [this]
    {
        maqamBox.setSelectedId (currentMaqamIndex() + 1, juce::dontSendNotification);
        scaleBar->repaint();
        repaint();
    };
    addAndMakeVisible (*tuningButton);

    presetsButton = std::make_unique<PresetsButton> (processor);
    presetsButton->onPresetRecalled = [this]
    {
        stepsChanged.store (true);
        scaleBar->repaint();
    };
    addAndMakeVisible (*presetsButton);
    midiTargetsButton = std::make_unique<MidiTargetsButton> (tree);
    addAndMakeVisible (*midiTargetsButton);
    setUpGraph();
    setUpListening();
    setUpNotices();

    noDeviceLabel.setColour (juce::Label::textColourId, kText);
    noDeviceLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xe0101820));
    noDeviceLabel.setFont (editorFont (14.0f));
    noDeviceLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (noDeviceLabel);

    tooltips = std::make_unique<HoverTooltips> (*this, 700);
    setWantsKeyboardFocus (true);

    // Children created before they had this parent built their parts (slider text boxes) with the
    // default look and feel; let them pick up ours.
    sendLookAndFeelChange();

    applyLanguage();
    // At the size the state saved, then resizable from there.
    followedScale = processor.editorScale.load();
    const auto size = EditorScale::sizeAt (followedScale);
    setSize (size.getWidth(), size.getHeight());
    EditorScale::makeResizable (*this);
    startTimerHz (30);
    processor.audioStateChanged.addChangeListener (this);
    // A reopened editor shows a detection that is still running.
    setDetecting (processor.liveDetection.isEnabled());
}

TuneEditor::~TuneEditor()
{
    auto& tree = processor.apvts;
    for (int k = 0; k < kNumSteps; ++k)
    {
        tree.removeParameterListener (TuneParameters::degreeId (k), this);
        tree.removeParameterListener (TuneParameters::bypassId (k), this);
    }
    tree.removeParameterListener (TuneParameters::root, this);
    tree.removeParameterListener (TuneParameters::maqam, this);
    processor.audioStateChanged.removeChangeListener (this);
    tooltips.reset();
    setLookAndFeel (nullptr);
    if (appLook != nullptr)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void TuneEditor::parameterChanged (const juce::String&, float)
{
    stepsChanged.store (true); // any thread: the timer repaints and refreshes the maqam box
}

bool TuneEditor::keyPressed (const juce::KeyPress& key)
{
    if (!UndoSupport::handleKey (key, processor.apvts))
        return false;
    stepsChanged.store (true);
    return true;
}

void TuneEditor::applyLanguage()
{
    const std::pair<juce::Label*, const char*> captions[] = {{&correctionLabel, "caption.correction"},
                                                             {&vibratoLabel, "caption.vibrato"},
                                                             {&speedLabel, "caption.speed"},
                                                             {&naturalLabel, "caption.natural"},
                                                             {&rootLabel, "caption.root"},
                                                             {&scaleLabel, "caption.scale"}};
    for (auto& [label, key] : captions)
        label->setText (UiText::shown (key), juce::dontSendNotification);
    noDeviceLabel.setText (UiText::shownWrapped ("message.noDevice", noDeviceLabel.getFont(), 590.0f),
                           juce::dontSendNotification);
    noDeviceLabel.setJustificationType (UiText::arabic() ? juce::Justification::centredRight
                                                         : juce::Justification::centredLeft);
    graphButton.setButtonText (UiText::shown ("button.graph"));
    detectButton.setButtonText (ArabicText::forDisplay (DetectTexts::detectButton()));
    if (detectPanel != nullptr)
        detectPanel->applyLanguage();
    if (pitchGraph != nullptr)
        pitchGraph->setLanguage (UiLang::english());

    // The language button names the language it switches to.
    languageButton.setButtonText (UiText::shown ("button.language"));
    lowLatencyButton.setButtonText (UiText::shown ("button.lowLatency"));

    // Root names: C, C#, ... or the traditional degree names. The box shows the new text of its
    // selected item only when the selection changes.
    const int rootId = rootBox.getSelectedId();
    for (int i = 0; i < 12; ++i)
        rootBox.changeItemText (i + 1, UiText::arabic()
                                           ? ArabicText::forDisplay (PitchNames::arabic (2 * i, false))
                                           : juce::String (kRootNames[i]));
    rootBox.setSelectedId (0, juce::dontSendNotification);
    rootBox.setSelectedId (rootId, juce::dontSendNotification);

    EditorTooltips::apply (*this);
    applyListeningLanguage();
    fillMaqamBox();
    refreshMaqamBox();

    if (tuningButton != nullptr)
        tuningButton->applyLanguage();
    if (presetsButton != nullptr)
        presetsButton->applyLanguage();
    if (midiTargetsButton != nullptr)
        midiTargetsButton->applyLanguage();

    WrapperTexts::install();
    if (juce::JUCEApplicationBase::isStandaloneApp())
        WrapperTexts::relabelWindows();
    if (scaleBar != nullptr)
        scaleBar->repaint();
    repaint();
}

void TuneEditor::setDetecting (bool on)
{
    if (!on)
        processor.followOn.store (false); // Follow runs on the detection
    processor.liveDetection.setEnabled (on);
    detectButton.setToggleState (on, juce::dontSendNotification);
    detectPanel->show ({}); // on again starts empty
    detectPanel->setPolling (on);
    detectPanel->setVisible (on);
    if (on)
        detectPanel->toFront (false); // over the meter and the pitch graph alike
}

void TuneEditor::timerCallback()
{
    const bool voiced = processor.readoutVoiced.load();
    const float target = voiced ? processor.readoutCents.load() : 0.0f;
    smoothedCents += (target - smoothedCents) * 0.25f;

    followGraphSwitch();
    if (processor.liveDetection.isEnabled() != detectButton.getToggleState())
        setDetecting (processor.liveDetection.isEnabled()); // a restored state that follows turns it on
    if (pitchGraph != nullptr && pitchGraph->isVisible())
        tickGraph(); // the meter is hidden: only the graph needs drawing
    else
    {
        // The meter only when what it shows has moved (by less than a hundredth of a pixel, it has not).
        const int pitch = processor.readoutPitch.load();
        if (std::abs (smoothedCents - paintedCents) > 0.002f || voiced != paintedVoiced ||
            pitch != paintedPitch)
        {
            paintedCents = smoothedCents;
            paintedVoiced = voiced;
            paintedPitch = pitch;
            repaint (EditorScale::toEditor (meterArea(), sizeScale));
        }
    }

    // Offsets change without a parameter when a preset is recalled by a program change.
    const auto offsetsNow = processor.stepOffsets.generation();
    if (offsetsNow != offsetsSeen)
    {
        offsetsSeen = offsetsNow;
        stepsChanged.store (true);
    }
    if (stepsChanged.exchange (false))
    {
        refreshMaqamBox();
        repaint (EditorScale::toEditor (keyboardArea(), sizeScale));
        if (scaleBar != nullptr)
            scaleBar->repaint();
    }
    followSavedScale();
    tickStandalone();
    tickNotices();
    if (presetsButton != nullptr)
    {
        if (const auto name = presetsButton->newlyRecalled(); name.isNotEmpty())
            showNotice (UiText::arabic() ? name + " " + UiText::shown ("notice.presetRecalled")
                                         : UiText::shown ("notice.presetRecalled") + " " + name);
        if (const auto refused = presetsButton->newlyRefused(); refused.isNotEmpty())
            showNotice (refused);
    }
    followAudio();
}

void TuneEditor::followSavedScale()
{
    // A restored state brings its own size; the editor's own resizing writes the scale it has.
    const float saved = processor.editorScale.load();
    if (saved == followedScale)
        return;
    followedScale = saved;
    const auto size = EditorScale::sizeAt (saved);
    setSize (size.getWidth(), size.getHeight());
}

void TuneEditor::tickStandalone()
{
    if (!juce::JUCEApplicationBase::isStandaloneApp())
        return;

    // The app's window has no other use for the keys: take them the first time it is shown, so that
    // Ctrl+Z works before the first click. Only once: later, focus belongs to whatever the user chose.
    // (A plug-in leaves the keys to its host.)
    if (!tookKeys && isShowing())
    {
        tookKeys = true;
        if (juce::Component::getCurrentlyFocusedComponent() == nullptr)
            grabKeyboardFocus();
    }
    const int ticksPerSecond = 1000 / juce::jmax (1, getTimerInterval());

    // The app's windows and dialogs: relabel the framework's texts that never pass through TRANS.
    const int windows = juce::Desktop::getInstance().getNumComponents();
    if (windows != desktopWindowsSeen)
    {
        desktopWindowsSeen = windows;
        WrapperTexts::relabelWindows();
    }

    // Give the app two seconds to open its device before saying that it could not.
    ticksWithoutAudio = processor.audioRunning.load() ? 0 : ticksWithoutAudio + 1;
    const bool show = ticksWithoutAudio > 2 * ticksPerSecond;
    if (show != noDeviceLabel.isVisible())
        noDeviceLabel.setVisible (show);
}

void TuneEditor::followAudio()
{
    // Without audio the meter cannot move: a few ticks a second still see steps, loaded states and
    // devices change, at a fraction of the wake-ups. Audio starting wakes the editor at once
    // (changeListenerCallback), so the meter's first frame is never late. A shown graph keeps the
    // full rate while its picture changes (its range still gliding).
    const bool busy = processor.audioRunning.load() || std::abs (smoothedCents) > 0.002f ||
                      (pitchGraph != nullptr && pitchGraph->isVisible() && graphMoving);
    const int wantedHz = busy ? 30 : 5;
    if (getTimerInterval() != 1000 / wantedHz)
        startTimerHz (wantedHz);
}

void TuneEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    followAudio();
}

void TuneEditor::resized()
{
    // Laid out at the design size, drawn at the editor's. The scale is saved with the state, unless the
    // size is already the saved scale's (rounding to whole pixels must not change a saved 1.25).
    sizeScale = EditorScale::fitting (getLocalBounds());
    if (!EditorScale::isSizeOf (getLocalBounds(), followedScale))
    {
        followedScale = sizeScale;
        processor.editorScale.store (sizeScale);
    }
    else
        sizeScale = followedScale;
    layout = EditorLayout (EditorScale::designBounds());
    const auto& l = layout;

    titleLabel.setBounds (l.title);
    if (presetsButton != nullptr)
        presetsButton->setBounds (l.presets);
    lowLatencyButton.setBounds (l.lowLatency);
    languageButton.setBounds (l.language);
    graphButton.setBounds (l.graph);
    if (midiTargetsButton != nullptr)
        midiTargetsButton->setBounds (l.midiTargets);
    detectButton.setBounds (l.detect);
    versionLabel.setBounds (l.version);
    if (detectPanel != nullptr)
        detectPanel->setBounds (l.meter);
    if (pitchGraph != nullptr)
        pitchGraph->setBounds (l.meter);
    noDeviceLabel.setBounds (l.noDevice); // over either

    const std::pair<juce::Component*, juce::Rectangle<int>> placed[] = {
        {&correctionLabel, l.amountCaption},
        {&amountKnob, l.amount},
        {&vibratoLabel, l.vibratoCaption},
        {&vibratoKnob, l.vibrato},
        {&speedLabel, l.speedCaption},
        {&speedKnob, l.speed},
        {&naturalLabel, l.naturalCaption},
        {&naturalKnob, l.natural},
        {&rootLabel, l.rootCaption},
        {&rootBox, l.root},
        {&mixSlider, l.mix},
        {&compareButton, l.compare},
        {&tuningSlider, l.tuning},
        {&scaleLabel, l.scaleCaption},
        {&maqamBox, l.maqam},
    };
    for (auto& [component, bounds] : placed)
        component->setBounds (bounds);

    if (scaleBar != nullptr)
        scaleBar->setBounds (l.strip);
    if (tuningButton != nullptr)
        tuningButton->setBounds (TuningButton::boundsFor (l.strip));
    EditorScale::applyToChildren (*this, sizeScale);
    AudioProcessorEditor::resized();
}

juce::String TuneEditor::getTooltip()
{
    return layout.keyboard.contains (EditorScale::toDesign (getMouseXYRelative(), sizeScale))
               ? UiText::shownWrapped ("tip.keyboard")
               : juce::String();
}
