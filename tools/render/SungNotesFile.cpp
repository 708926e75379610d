/*
 * Turns the collected sung-note events into a one-track MIDI file, placing each at its sample
 * stamp converted to ticks at tempo 120. It also ends any note left sounding.
 */
#include "SungNotesFile.h"

#include <algorithm>
#include <cmath>

juce::MidiFile SungNotesFile::midiFile (double sampleRate, long long shiftSamples, long long endSamples) const
{
    // Negative samples clamp to tick 0. For example, at 48000 Hz, sample 24000 is 0.5 s, which is
    // one quarter, or 960 ticks.
    const auto ticksAt = [&] (long long sample) {
        return std::round ((double) std::max (0LL, sample) / sampleRate * quartersPerSecond *
                           ticksPerQuarter);
    };

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0); // microseconds per quarter: 120
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    // Holds the last note on that has no note off yet, or -1, so a note left open can be closed.
    int sounding = -1;
    for (const auto& e : events)
    {
        auto m = juce::MidiMessage (e.bytes, e.size);
        track.addEvent (m, ticksAt (e.sample + shiftSamples));
        if (e.isNoteOn())
            sounding = e.bytes[1];
        else if (e.isNoteOff())
            sounding = -1;
    }
    // The closing note off never lands before the track's last event.
    const double endTicks = std::max (ticksAt (endSamples), track.getEndTime());
    if (sounding >= 0)
        track.addEvent (juce::MidiMessage::noteOff (NoteTranscriber::channel, sounding), endTicks);
    // Links each note on to its note off in the sequence before the track is added.
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    file.addTrack (track);
    return file;
}
