#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/timeline/SectionFollower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TuneProcessor;

/** The detection panel over the meter: the best three candidates of the processor's live detection
    (name, tonic, confidence, a bar that grows with the evidence) with an Apply button each. Polls the
    processor's snapshot while polling is on; show() displays a given snapshot (and is what the poll
    calls). Apply writes maqam, the 24 steps, root, tuning (and clears the root's half-flat) as one
    gesture for the host, with "with intonation" ticked also the measured step offsets (the best
    candidate's; the others have none), then calls onApplied.

    Its last line says what the recent phrases are in ("now: Saba on D") when that differs from the
    steps that are on, beside the Follow switch (the processor's followOn). Message thread only. */
class DetectPanel : public juce::Component,
                    public juce::TooltipClient,
                    private juce::Timer,
                    private juce::ChangeListener
{
public:
    static constexpr int rows = 3;

    DetectPanel (TuneProcessor& processor, std::function<void()> onApplied);
    ~DetectPanel() override;

    /** Polls at 10 Hz while on and audio runs (without audio nothing new can come); off, never. */
    void setPolling (bool shouldPoll);
    bool isPolling() const { return isTimerRunning(); }
    /** What each poll does: shows the processor's latest result if it is of another evaluation round
        than the one shown (a round is published once), so that nothing new draws nothing. */
    void poll();
    void show (const Detect::Result& result);
    /** The title line (stored order): before the first proposal, the seconds of steady pitch heard out of
        those the detector needs; then how much the proposals rest on. */
    juce::String statusText() const;
    /** The recent phrases' section: shown on the last line when it differs from the steps that are on. */
    void showRecent (const SectionFollower::Recent& recent);
    /** The last line as drawn (before shaping for display): "now: Saba on D   72%", a "?" after the
        tonic when uncertain; empty while the recent phrases are in the steps that are on. */
    juce::String nowText() const;
    void apply (int row);
    void applyLanguage();

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Over a candidate's row: what the row tells. */
    juce::String getTooltip() override;

    /** Where paint draws row r's evidence bar (full width). */
    juce::Rectangle<int> barArea (int row) const;

    juce::TextButton applyButtons[rows];
    /** Shown while the best candidate has measured intonation: Apply also sets the step offsets. */
    juce::ToggleButton withIntonation;
    /** Follow: the scale follows the recent phrases' maqam by itself (see MaqamFollower). */
    juce::ToggleButton follow;
    Detect::Result shown;
    /** The recent phrases' maqam, while it differs from the steps that are on. */
    bool nowShown = false;
    Detect::Candidate now;
    bool nowUncertain = false;

private:
    void timerCallback() override;
    /** The processor's audio started or stopped: polling follows, and shows what the last round found. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void followAudio();
    juce::Rectangle<int> rowArea (int row) const;
    juce::Rectangle<int> nowLine() const;
    void paintNow (juce::Graphics& g, juce::Justification justification);

    TuneProcessor& processor;
    std::function<void()> onApplied;
    bool pollingWanted = false;
};
