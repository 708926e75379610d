#pragma once

#include "editor/CentsScaleBar.h"
#include "editor/EditorLayout.h"
#include "editor/HoverTooltips.h"
#include "editor/TuneLNF.h"
#include "editor/UndoSupport.h"
#include "editor/detect/DetectPanel.h"
#include "editor/graph/PitchGraph.h"
#include "editor/midi/MidiTargetsButton.h"
#include "editor/presets/PresetsButton.h"
#include "editor/tuning/TuningButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

class TuneProcessor;

/** The window content: every control bound to its parameter, the cents meter, the keyboard of enabled
    semitones and the step strip. Laid out at 880 x 506 and shown at 75 % to 200 % of it (EditorScale),
    the size saved with the state. Message thread only; the processor's readouts are
    atomics, read without locks. The controls are public so that tests can drive them like a user. */
class TuneEditor : public juce::AudioProcessorEditor,
                   public juce::TooltipClient,
                   private juce::Timer,
                   private juce::ChangeListener,
                   private juce::AudioProcessorValueTreeState::Listener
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
        match it, else the simplest entry that matches them (MaqamNames::naming: Kurd, not Hijazkar
        Kurd), else the stored entry. */
    int currentMaqamIndex() const;

    /** The stored "maqam" choice, within the catalogue. */
    int storedMaqamIndex() const;

    /** Puts every text (captions, buttons, tooltips, the maqam menu, the standalone window's texts)
        into the interface language. */
    void applyLanguage();

    /** Shows the catalogue entry the steps match (currentMaqamIndex; the other entries with the same
        steps in its tooltip), or, when they match none, the stored entry's name with a mark and the
        tooltip "steps changed by hand". */
    void refreshMaqamBox();

    /** True when the enabled steps are exactly those of catalogue entry index. */
    bool stepsMatch (int index) const;

    /** Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y: undo and redo (UndoSupport). */
    bool keyPressed (const juce::KeyPress&) override;

    /** Writes catalogue entry `index` into "maqam" and its step pattern into "s0".."s23", as one gesture;
        bypasses and root untouched. */
    void loadPreset (int index);

    /** One tick (30 Hz while audio runs, 5 Hz otherwise): moves the needle a quarter of the way toward
        the current readout, and repaints only what changed (the meter, the keyboard and the strip, the
        maqam box); while the pitch graph is shown, feeds it and repaints it when its picture changed. */
    void timerCallback() override;

    /** How often the timer ticks now: 30 while audio runs, the needle moves or the shown graph
        changes; 5 otherwise. */
    int tickRateHz() const { return getTimerInterval() > 0 ? 1000 / getTimerInterval() : 0; }

    /** Over the keyboard (drawn by paint, no component of its own): what it shows. */
    juce::String getTooltip() override;

    /** The editor's size as a scale of its design (1 at 880 x 506). */
    float currentScale() const { return sizeScale; }

    /** Where paint draws the meter, the control panel and the keyboard (the layout of resized()), in
        the design's coordinates. */
    juce::Rectangle<int> meterArea() const { return layout.meter; }
    juce::Rectangle<int> panelArea() const { return layout.panel; }
    juce::Rectangle<int> keyboardArea() const { return layout.keyboard; }

    /** The meter, designed on 736 x 176 and scaled to r. */
    void drawArc (juce::Graphics&, juce::Rectangle<float> r);
    /** Where the meter in r shows the note's name. */
    static juce::Rectangle<float> noteBoxIn (juce::Rectangle<float> r);
    /** The note box's font. */
    static juce::Font noteFont();
    /** One octave from C; keys lit for the even steps that are on, counted from the root. */
    void drawKeyboard (juce::Graphics&, juce::Rectangle<float> r);
    /** A half-width mark between two keys for every quarter-tone step that is on; root 0 = C. */
    void drawQuarterToneMarks (juce::Graphics&, juce::Rectangle<float> r, int root);

    TuneProcessor& processor;
    TuneLNF lookAndFeel;
    /** The app's default look while the editor is open (FrameworkLook: the wrapper's menus, dialogs and
        alerts in Arabic); none in a plug-in, whose host process is not ours to restyle. */
    std::unique_ptr<FrameworkLook> appLook;

    juce::Slider amountKnob, vibratoKnob, speedKnob, tuningSlider;
    /** "natural": how much of the voice's own movement around each note's centre is kept. */
    juce::Slider naturalKnob;
    juce::ComboBox rootBox, maqamBox;
    juce::TextButton lowLatencyButton, languageButton, graphButton;
    juce::TextButton detectButton; ///< live maqam detection on/off; its panel covers the meter
    juce::Slider mixSlider;        ///< "mix": the share of the corrected voice, under the A4 bar
    /** Compare (A/B): while on, the uncorrected voice, delayed as the corrected one is. */
    juce::TextButton compareButton;
    std::unique_ptr<DetectPanel> detectPanel;
    /** Switches live detection on (starting from nothing) or off, with its panel. */
    void setDetecting (bool on);
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> lowLatencyAttachment;

    juce::Label titleLabel, versionLabel;
    juce::Label correctionLabel, vibratoLabel, speedLabel, naturalLabel, rootLabel, scaleLabel;

    std::unique_ptr<CentsScaleBar> scaleBar;
    std::unique_ptr<TuningButton> tuningButton;           ///< in the strip's label column, above "Bypass"
    std::unique_ptr<PresetsButton> presetsButton;         ///< in the header, right of the title
    std::unique_ptr<MidiTargetsButton> midiTargetsButton; ///< in the header, right of Graph
    std::unique_ptr<PitchGraph> pitchGraph;               ///< in the meter area while graphButton is on

    /** A tooltip window only while the mouse is over the editor. */
    std::unique_ptr<HoverTooltips> tooltips;

    /** Over the meter, in the standalone app only: no audio device could be opened. */
    juce::Label noDeviceLabel;

    /** A notice over the foot of the meter for a few seconds (TuneEditorNotices.cpp); text shown as given. */
    void showNotice (const juce::String& shownText);
    juce::Label noticeLabel;

    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> amountAttachment, vibratoAttachment,
        speedAttachment, naturalAttachment, tuningAttachment, mixAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> rootAttachment;

    /** Needle position of the meter in cents; the timer moves it toward the readout. */
    float smoothedCents = 0.0f;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    /** In the standalone app only: the no-device message, the window's translated texts, key focus. */
    void tickStandalone();
    void followAudio();
    /** The processor's audio started or stopped: the timer's rate follows at once. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    /** A restored state's size: the editor takes it. */
    void followSavedScale();

    EditorLayout layout;
    float sizeScale = 1.0f;     ///< the editor's size over the design's
    float followedScale = 1.0f; ///< the processor's editorScale as the editor last saw or wrote it
    UndoSupport::SliderSteps sliderSteps;
    /** Set by any thread when a step, a bypass, the root or the maqam changed; the timer acts on it. */
    std::atomic<bool> stepsChanged{false};
    std::uint32_t offsetsSeen = 0; ///< the offsets' generation the strip last showed
    // What the meter showed when last painted, so that an idle editor repaints nothing.
    float paintedCents = 0.0f;
    bool paintedVoiced = false;
    int paintedPitch = INT32_MIN;
    int ticksWithoutAudio = 0;
    int desktopWindowsSeen = -1;
    bool tookKeys = false;

    /** The Mix bar and the Compare button; the texts of the A4 and Mix bars (TuneEditorListening.cpp). */
    void setUpListening();
    void setUpNotices();
    /** Hides a notice whose time is up; says so when the processor refused a state. */
    void tickNotices();
    std::uint32_t refusedStatesSeen = 0;
    double noticeUntilMs = 0.0;
    void applyListeningLanguage();

    /** Creates the graph and its header button (TuneEditorGraph.cpp). */
    void setUpGraph();
    /** One tick of the graph while it is shown. */
    void tickGraph();
    /** Shows the graph or the meter as the processor's graphShown says, and the button with it. */
    void followGraphSwitch();
    /** The grid's scale as the parameters hold it now. */
    GridScale graphScale() const;

    double lastTickMs = 0.0;
    bool graphMoving = false; ///< the graph's last tick changed its picture

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuneEditor)
};
