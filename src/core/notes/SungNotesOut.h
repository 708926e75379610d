#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "engine/notes/NoteEventQueue.h"
#include "engine/notes/NoteTranscriber.h"

class PsolaShifter;

/** The sung notes as the processor's MIDI output (see NoteTranscriber for what a note is).

    The transcriber stamps each event with the input sample where its note starts or ends; the event goes
    out at that sample plus the latency, where the corrected voice has it. Events due after the current
    block wait in a fixed queue; an event decided later than its due sample goes out at the start of the
    block in which it is decided. Everything but prepare() runs on the audio thread and allocates nothing:
    events are written only into storage reserved here, whose size is known. A host's buffer is given such
    storage by a swap, once (a host keeps its buffers, and their clear() keeps the storage); there is enough
    for four buffers taking turns. Beyond that, events wait. */
class SungNotesOut : private NoteEventSink
{
public:
    /** Told of every event as the transcriber makes it, with its exact stamp (the renderer writes them to
        a file). Called on the audio thread; set only while audio is stopped, by a tool that runs offline. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void sungNoteEvent (const NoteEvent& e) = 0;
    };

    /** Sets up for a rate and the engine's hop; a note still sounding is ended at the next block. */
    void prepare (double sampleRate, int hopSamples);

    /** What notes are judged against from now on: the correction is on, and the reference A4. */
    void follow (bool correcting, double a4Hz) noexcept;

    /** One engine analysis (from the processor's analysis taps). */
    void analysed (const PsolaShifter& engine, std::int64_t sampleIndex) noexcept;

    /** Replaces the block's MIDI with the sung-note events due in it, and moves on by numSamples. */
    void writeBlock (juce::MidiBuffer& midi, int numSamples, int latencySamples) noexcept;

    void setListener (Listener* l) noexcept { listener = l; }

    /** Bytes of MIDI buffer reserved for a host whose buffer has none. */
    static constexpr int reservedBytes = 4096;

private:
    void noteEvent (const NoteEvent& e) noexcept override;

    NoteTranscriber transcriber;
    NoteTranscriber::Context context;
    NoteEventQueue queue;
    std::array<juce::MidiBuffer, 4> reserves; ///< one per buffer a host takes turns with
    std::array<const juce::uint8*, 4> ours{}; ///< their storage, as reserved by the last prepare()
    std::array<bool, 4> holding{};            ///< not yet given to a host
    std::int64_t blockStart = 0;              ///< absolute input sample of the next block's first sample
    int leftFromBefore = 0;                   ///< queued events from before the last prepare: sent at once
    Listener* listener = nullptr;
};
