#include "core/notes/SungNotesOut.h"

#include "engine/notes/ShifterReading.h"

#include <algorithm>

void SungNotesOut::prepare (double sampleRate, int hopSamples)
{
    // The engine counts samples from 0 again: what was queued (a note-off at least) goes out at once.
    transcriber.finish (blockStart, *this);
    leftFromBefore = queue.size();
    transcriber.prepare (hopSamples > 0 ? sampleRate / hopSamples : 0.0);
    blockStart = 0;
    for (size_t k = 0; k < reserves.size(); ++k)
    {
        if (!holding[k])
            reserves[k] = juce::MidiBuffer(); // a host holds the last one: reserve afresh
        reserves[k].clear();
        reserves[k].ensureSize (reservedBytes);
        ours[k] = reserves[k].data.begin();
        holding[k] = true;
    }
}

void SungNotesOut::follow (bool correcting, double a4Hz) noexcept
{
    context.correcting = correcting;
    context.a4Hz = a4Hz;
}

void SungNotesOut::analysed (const PsolaShifter& engine, std::int64_t sampleIndex) noexcept
{
    context.scale = &engine.scale();
    transcriber.push (shifterReading (engine, sampleIndex), context, *this);
}

void SungNotesOut::noteEvent (const NoteEvent& e) noexcept
{
    if (listener != nullptr)
        listener->sungNoteEvent (e);
    queue.push (e); // a full queue drops it: about 25 notes are already waiting
}

void SungNotesOut::writeBlock (juce::MidiBuffer& midi, int numSamples, int latencySamples) noexcept
{
    midi.clear(); // keeps its storage
    if (numSamples <= 0)
        return;
    const std::int64_t blockEnd = blockStart + numSamples;

    // Only storage reserved here has a known size: a host's buffer is given it once, and keeps it.
    bool known = false;
    for (size_t k = 0; k < reserves.size() && !known; ++k)
        known = ours[k] != nullptr && midi.data.begin() == ours[k];
    for (size_t k = 0; k < reserves.size() && !known && !queue.empty(); ++k)
        if (holding[k])
        {
            midi.swapWith (reserves[k]);
            holding[k] = false;
            known = true;
        }

    constexpr int eventBytes = 3 + (int) (sizeof (std::int32_t) + sizeof (std::uint16_t));
    for (int used = 0; known && !queue.empty() && used + eventBytes <= reservedBytes; used += eventBytes)
    {
        const NoteEvent& e = queue.front();
        const std::int64_t due = leftFromBefore > 0 ? blockStart : e.sample + latencySamples;
        if (due >= blockEnd)
            break;
        const int position = (int) std::clamp<std::int64_t> (due - blockStart, 0, numSamples - 1);
        midi.addEvent (e.bytes, e.size, position);
        queue.pop();
        leftFromBefore = std::max (0, leftFromBefore - 1);
    }
    blockStart = blockEnd;
}
