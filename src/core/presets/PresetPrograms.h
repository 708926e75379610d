#pragma once

#include "core/presets/PresetLibrary.h"
#include "core/presets/ProgramSelect.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

class TuneProcessor;

/** The processor's programs: the PresetLibrary's entries, by index, for the host's program list and
    for MIDI program changes.

    Recalling a preset sets the whole state as one undo step (PresetRecall), on the message thread.
    A request from any other thread (a program change arriving on the audio thread, a host calling
    setCurrentProgram from its own) is handed over through ProgramSelect and recalled by a timer on
    the message thread, which runs while audio runs (startPolling .. stopPolling). */
class PresetPrograms : private juce::Timer
{
public:
    explicit PresetPrograms (TuneProcessor&);
    ~PresetPrograms() override;

    PresetLibrary library;

    /** Audio thread: one MIDI message; a program change asks for its preset. Never allocates or waits. */
    void handleMidi (const std::uint8_t* data, int size) noexcept { select.handleMidi (data, size); }

    /** Any thread: recalls `index` at once on the message thread, else hands it over. A request that
        changes nothing counts as a refusal (below). */
    void request (int index);

    enum class Recall
    {
        done,
        noSuchPreset, ///< no entry has this index
        fileGone,     ///< the entry's file has gone since the list was read
        notAPreset    ///< the entry's file is not a Mirvane preset
    };

    /** Message thread: recalls entry `index` as one undo step; otherwise changes nothing and says why. */
    Recall recall (int index);

    /** The entry recalled last (0 before any). */
    int current() const noexcept { return currentIndex.load(); }
    /** Counts recalls, whatever asked for them: lets the editor say which preset a program change chose. */
    std::uint32_t recallCount() const noexcept { return recalls.load(); }
    /** A requested recall (a program change, a host's program) that changed nothing, and why. */
    struct Refusal
    {
        int index = -1;
        Recall why = Recall::done;
    };
    /** Counts refused requests, as the processor counts refused states: lets the editor say so. */
    std::uint32_t refusalCount() const noexcept { return refusals.load(); }
    /** The last refused request (message thread: requests are recalled there). */
    Refusal lastRefusal() const noexcept { return lastRefused; }

    /** After the list changed under it (a preset saved, renamed, deleted): the entry that is current now. */
    void markCurrent (int index) noexcept { currentIndex.store (juce::jmax (0, index)); }

    /** How many programs the host is told of: every entry, except in an LV2 plug-in, whose program list
        hosts read from its bundle, written when it is built: there, the factory presets. */
    int hostCount() const;

    /** From prepareToPlay and releaseResources: handed-over requests are recalled while audio runs. */
    void startPolling();
    void stopPolling();

    /** Message thread: recalls a handed-over request now, if one is waiting (the timer does this). */
    void recallHandedOver();

private:
    void timerCallback() override { recallHandedOver(); }
    /** Recalls a requested entry; counts a refusal. */
    void recallRequested (int index);

    TuneProcessor& processor;
    ProgramSelect select;
    std::atomic<int> currentIndex{0};
    std::atomic<std::uint32_t> recalls{0};
    std::atomic<std::uint32_t> refusals{0};
    Refusal lastRefused; ///< message thread
};
