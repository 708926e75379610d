#pragma once

#include "core/notes/SungNotesOut.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The sung notes of a render as a Standard MIDI File (--midi-out): type 1, one track, tempo 120, 960
    ticks per quarter note, with the bend range (RPN 0) and the bends the live output sends. Collects the
    processor's sung-note events with their exact stamps, so that no note is late in the file. */
class SungNotesFile : public SungNotesOut::Listener
{
public:
    static constexpr int ticksPerQuarter = 960;
    static constexpr double quartersPerSecond = 2.0; ///< tempo 120

    void sungNoteEvent (const NoteEvent& e) override { events.push_back (e); }

    /** The file: event times are their stamps plus shiftSamples (the latency, when the output keeps it); a
        note still sounding is ended at endSamples. */
    juce::MidiFile midiFile (double sampleRate, long long shiftSamples, long long endSamples) const;

    const std::vector<NoteEvent>& collected() const { return events; }

private:
    std::vector<NoteEvent> events;
};
