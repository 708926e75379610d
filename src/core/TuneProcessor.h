#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/CompareSwitch.h"
#include "core/detect/LiveDetection.h"
#include "core/graph/PitchRecordFifo.h"
#include "core/notes/SungNotesOut.h"
#include "core/presets/PresetPrograms.h"
#include "core/tuning/StepOffsets.h"
#include "engine/PsolaShifter.h"
#include "engine/follow/RestWatch.h"
#include "engine/midi/MidiChannels.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

/** The processor the host (or the standalone app) runs: parameters, saved state, and the audio chain. */
class TuneProcessor : public juce::AudioProcessor, private PsolaShifter::AnalysisObserver, private juce::Timer
{
    /** Held while the processor is destroyed on a thread other than the message thread; declared
        first, so it is released only after every member that the message thread calls back is gone. */
    std::optional<juce::MessageManagerLock> messageThreadHeldOff;

public:
    TuneProcessor();
    ~TuneProcessor() override;

    /** The parameter tree's layout: 60 parameters, in the order hosts see them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout();

    /** Names the page-table file of hosts that ask for one; the app itself never reads it. */
    juce::String getPageFileName() const { return "Mirvane.PageTables.xml"; }

    const juce::String getName() const override { return "Mirvane"; }

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.0; }
    /** MIDI in: held notes as targets (the "MIDI Targets" parameter), program changes and bank selects
        (presets). Events apply at their sample within the block. */
    bool acceptsMidi() const override { return true; }
    /** The sung notes (SungNotesOut): every format has a MIDI output. */
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    /** The processor alone, as the command-line tools run it. The plug-in formats and the app create
        `TunePlugin` (editor layer), which adds the editor. */
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    /** The programs are the presets (PresetPrograms, TunePrograms.cpp): factory, then the user's. */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** Recalls the preset as one undo step: at once on the message thread, else handed over to it. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    /** Renames a user preset's file; a factory preset keeps its name. */
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    /** The state's root attribute that holds the pitch graph switch ("1": shown). */
    static constexpr const char* stateGraphAttribute = "graph";
    /** The state's root attribute that holds the editor's size (editorScale), when it is not 1. */
    static constexpr const char* stateEditorScaleAttribute = "editorScale";
    /** The state's root attribute that holds the Follow switch ("1": on). */
    static constexpr const char* stateFollowAttribute = "follow";
    /** The state getStateInformation() saves, as XML before the framework's binary wrapping. */
    std::unique_ptr<juce::XmlElement> stateXml();
    /** Completes the parameters of a clean state (SavedState) as a restore does: a value that is not a
        finite number is dropped, and each parameter it does not name is added with its current value
        (Natural, which every state since it names, with its default). */
    void completeState (juce::XmlElement& root) const;
    /** Restores a blob only if it is a Mirvane state (see SavedState); anything else changes nothing and
        counts in refusedStates. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** Blobs setStateInformation refused, so that the editor can say that a file was not a state. */
    std::atomic<std::uint32_t> refusedStates{0};

    /** The IDs of every parameter, in the order hosts see them. */
    juce::StringArray parameterIds() const;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Frequency of the root note in the octave C4..B4 of the current tuning. */
    double currentTonicHz() const;
    /** The A4 tuning the parameter sets, in Hz. */
    double currentTuningHz() const { return finiteOr (tuningParam, 440.0f); }
    /** The applied maqam's tonic as a pitch class, cents above C on the A440 grid. */
    double appliedTonicCents() const;
    /** Message thread (the timer's tick does it): the recent section takes the analyses queued since,
        judged against the steps, root and tuning that are on. */
    void updateRecentSection();

    /** Told of every sung-note event with its exact stamp (the renderer's MIDI file). Set only while audio
        is stopped; called on the audio thread. nullptr for none. */
    void setSungNoteListener (SungNotesOut::Listener* listener) { sungNotes.setListener (listener); }

    /** Note centres known ahead (the renderer's look-ahead natural correction), used by the engine in place
        of its causal estimate; nullptr (the default, and always in a host) for none. Set only while audio is
        stopped; the source must outlive its use. */
    void setCentreSource (const CentreSource* source) { shifter.setCentreSource (source); }

    /** The pitch engine, read-only: for tests and tools that inspect what the chain handed it. */
    const PsolaShifter& getEngine() const { return shifter; }

    /** Undo history of parameter changes made in the editor and of recalled presets (the tree records
        into it). */
    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState apvts;

    /** True between prepareToPlay and releaseResources: the app's editor tells the user when no audio
        device could be opened. */
    std::atomic<bool> audioRunning{false};
    /** Told (asynchronously, on the message thread) whenever audioRunning changes: an idle editor ticks
        slowly and is back at full rate within a frame of audio starting. Never sent from the audio thread. */
    juce::ChangeBroadcaster audioStateChanged;
    /** Per-step offsets in cents: part of the saved state, not host parameters. Written by the editor and
        tools; the audio thread picks a whole set up together with the step toggles. */
    StepOffsets stepOffsets;

    /** Factory and user presets: the host's program list, MIDI program changes, the Presets menu. */
    PresetPrograms presets{*this};

    // Published once per block by the audio thread for the editor.
    std::atomic<bool> readoutVoiced{false};
    std::atomic<float> readoutCents{0.0f}; ///< deviation from the snapped target, -100..100
    std::atomic<int32_t> readoutNote{
        -1}; ///< semitone class of the target's name (PitchNames), 0 = C; -1 = none yet
    /** The snapped target in quarter tones above C4 (PitchNames), INT32_MIN = none yet. */
    std::atomic<int32_t> readoutPitch{INT32_MIN};

    /** The editor's Compare (A/B) button: while true, the output is the input delayed by the reported
        latency (CompareSwitch). A listening aid, not a host parameter, not saved. */
    std::atomic<bool> compareOn{false};

    /** Maqam detection from the engine's own analyses, while the editor's Detect switch is on. */
    LiveDetection liveDetection;

    /** The editor's pitch graph is shown. Saved in the state (root attribute graph="1"), not a host
        parameter; while true, the audio thread pushes one record per analysis into graphFifo. */
    std::atomic<bool> graphShown{false};
    /** Analyses on their way to the pitch graph: the audio thread pushes, the editor pops. */
    PitchRecordFifo graphFifo;

    /** The editor's size as a scale of its design, minEditorScale to maxEditorScale. Saved in the state
        (root attribute editorScale, written when not 1); a state without it opens the editor at 1. */
    std::atomic<float> editorScale{1.0f};
    static constexpr float minEditorScale = 0.75f, maxEditorScale = 2.0f;
    /** Follow: while live detection runs, the scale follows the maqam of the recent phrases (the
        editor layer decides and writes the switch). Saved in the state (root attribute follow="1"),
        not a host parameter; a state without it loads with Follow off. */
    std::atomic<bool> followOn{false};
    /** Published by the audio thread: the voice rests (RestWatch), so a switch now cuts no note. */
    std::atomic<bool> voiceResting{true};

    /** Message thread: writes a change of the scale (steps, root, tuning, offsets) that must not reach
        the engine in the middle of a note. Until the voice rests, the engine keeps the steps, root,
        tuning and offsets it has; at a rest the whole change goes over at once, through the usual
        two-block hand-over. */
    void changeScaleAtRest (const std::function<void()>& write);
    /** A change made through changeScaleAtRest has not reached the engine yet. */
    bool scaleChangeWaiting() const { return scaleHold.load() != holdNone; }

protected:
    /** Message thread, ten times a second while audio runs, after the recent phrases were updated: the
        editor layer's Follow decides here. */
    virtual void messageThreadTick() {}
    /** The first thing a destructor does, this class's and a subclass's whose members the tick uses:
        holds the message thread off when destroyed on another thread (see the destructor) and stops
        the timer, so no tick runs while members are destroyed. */
    void stopMessageThreadCallbacks();

private:
    /** A parameter's raw value, or fallback when a host has written something that is not a number:
        one NaN in the engine's arithmetic would otherwise silence the output until the next prepare. */
    static float finiteOr (const std::atomic<float>* param, float fallback)
    {
        const float v = param->load();
        return std::isfinite (v) ? v : fallback;
    }

    void keepParametersTheStateDoesNotName (juce::XmlElement& stateXml) const;
    void writeEngineSettings();
    void followLowLatencySwitch();
    /** Message thread: tells the host about a new low-latency setting (see prepareToPlay). */
    void timerCallback() override;
    /** Tells the host the latency of the current low-latency setting if it has not been told yet; the
        audio thread then follows. Any thread but the audio thread. */
    void reportLowLatencySwitch();
    void handOverStepMasks();

    /** Channels of the main buses that processBlock reads and writes. */
    struct Span
    {
        int inputs = 0, outputs = 0;
    };
    /** Corrects buffer's samples [from, from + count) in pieces of the work buffer's size. */
    void processSpan (juce::AudioBuffer<float>& buffer, Span span, int from, int count);

    // MIDI in (TuneMidiInput.cpp).
    /** Hands the held notes to the engine while "MIDI Targets" is on, nothing while it is off. */
    void handOverNoteTargets();
    /** One incoming message: the channels' state, and the presets' program select. */
    void takeMidiEvent (const juce::uint8* bytes, int size) noexcept;
    void publishReadouts();
    /** Hands every tracker analysis to its consumers (TuneAnalysisTaps.cpp). */
    void analysed (const PsolaShifter& engine, std::int64_t sampleIndex) noexcept override;

    // Audio-thread state: touched only by prepareToPlay and processBlock, which never overlap.
    PsolaShifter shifter;
    juce::AudioBuffer<float> workBuffer; ///< the mono mix the engine corrects in place; channel 1: its input
    CompareSwitch compare;
    SungNotesOut sungNotes;
    uint32_t appliedScaleMask = 0; ///< bit k = step k, as given to the engine
    uint32_t appliedBypassMask = 0;
    uint32_t pendingScaleMask = 0; ///< masks read in the previous block
    uint32_t pendingBypassMask = 0;
    bool masksPrimed = false;
    StepOffsets::Set appliedOffsets{}; ///< as given to the engine
    StepOffsets::Set pendingOffsets{}; ///< offsets read in the previous block
    MidiChannels midiChannels;         ///< notes held and bends, as MIDI in has set them
    double engineTonicHz = 0.0;        ///< the root as given to the engine
    RestWatch restWatch;               ///< fed by every analysis

    // A scale change that waits for a rest: set to writing before its parameters are written and to
    // written after, so the audio thread never takes a change the message thread is still writing.
    static constexpr int holdNone = 0, holdWriting = 1, holdWritten = 2;
    std::atomic<int> scaleHold{holdNone};

    // The latency the host was last told: written by prepareToPlay and the message thread; the audio
    // thread switches the engine to it, so the engine never runs at a latency the host does not know.
    std::atomic<bool> reportedLowLatency{false};
    std::atomic<int> latencyNormalSamples{0}, latencyLowSamples{0}; ///< the engine's, from prepareToPlay
    std::mutex latencyReport; ///< one report at a time; never taken by the audio thread

    // Raw parameter values, fetched once: the audio thread never looks a parameter up by ID.
    std::atomic<float>* amountParam = nullptr;
    std::atomic<float>* speedParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* maqamParam = nullptr;
    std::atomic<float>* rootParam = nullptr;
    std::atomic<float>* tuningParam = nullptr;
    std::atomic<float>* vibratoParam = nullptr;
    std::atomic<float>* formantParam = nullptr;
    std::atomic<float>* rootHalfFlatParam = nullptr;
    std::atomic<float>* lowLatencyParam = nullptr;
    std::atomic<float>* naturalParam = nullptr;
    std::atomic<float>* midiTargetsParam = nullptr;
    std::atomic<float>* degreeParams[24]{};
    std::atomic<float>* bypassParams[24]{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuneProcessor)
};
