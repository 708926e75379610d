#include "engine/notes/NoteTranscriber.h"

#include "engine/notes/NotePitch.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The quarter tones of the grid are keyed above every step + 24 x octave key. */
constexpr int gridKeyBase = 1 << 20;

int readingsIn (double seconds, double rate, int most)
{
    return std::clamp ((int) std::lround (seconds * rate), 1, most);
}
} // namespace

void NoteTranscriber::prepare (double readingsPerSecond)
{
    const double rate =
        readingsPerSecond > 0.0 && std::isfinite (readingsPerSecond) ? readingsPerSecond : 333.0;
    // Two cycles and a minimum note must fit in the history (changePoint looks that far back).
    cycleReadings = readingsIn (cycleSeconds, rate, historySize / 3);
    minNoteReadings = readingsIn (minNoteSeconds, rate, historySize / 3);
    releaseReadings = readingsIn (releaseSeconds, rate, historySize / 3);
    bridgeReadings = std::max (releaseReadings, readingsIn (bridgeSeconds, rate, historySize / 3));
    excursionReadings = readingsIn (excursionSeconds, rate, historySize / 3);
    count = 0;
    runStart = lastVoiced = -1;
    gap = suspects = 0;
    sounding = rangeStated = false;
    sentKey = -1;
    lastStamp = 0;
    candidateSince = -1;
}

double NoteTranscriber::mean (std::int64_t from, std::int64_t to) const noexcept
{
    double sum = 0.0;
    for (std::int64_t i = from; i <= to; ++i)
        sum += at (i);
    return sum / (double) (to - from + 1);
}

NoteTranscriber::Identity NoteTranscriber::identify (double meanKeyCents, const Context& context,
                                                     int heldStep) const noexcept
{
    Identity id;
    id.pitchKeyCents = meanKeyCents;
    const StepScale* scale = context.scale;
    const double hz = context.a4Hz * std::exp2 ((meanKeyCents - 6900.0) / 1200.0);
    if (scale != nullptr && scale->nearest (hz).step >= 0)
    {
        int step = heldStep;
        scale->hold (hz, step);
        const double c = 1200.0 * std::log2 (hz / scale->tonicHz());
        const double octave = std::round ((c - scale->centsOf (step)) / 1200.0);
        id.step = step;
        id.key = step + 24 * (int) octave;
        if (context.correcting && !scale->isBypassed (step))
            id.pitchKeyCents = NotePitch::keyCents (scale->tonicHz(), context.a4Hz) + scale->centsOf (step) +
                               1200.0 * octave;
        return id;
    }
    // No step is on: the engine corrects nothing, and the grid only tells notes apart.
    id.key = gridKeyBase + (int) std::lround (meanKeyCents / 50.0);
    return id;
}

std::int64_t NoteTranscriber::changePoint (std::int64_t last) const noexcept
{
    // The mean over a vibrato cycle cancels the vibrato, and after a change of centre it crosses the midpoint
    // between the two centres half a cycle after the change, whatever the vibrato's depth against the move.
    const auto cycleMean = [&] (std::int64_t end)
    { return mean (std::max (runStart, end - cycleReadings + 1), end); };
    const std::int64_t oldEnd = std::max (noteStart, candidateSince - cycleReadings);
    const double oldCentre = mean (std::max (noteStart, oldEnd - cycleReadings + 1), oldEnd);
    const double midpoint = 0.5 * (oldCentre + cycleMean (last));
    const double side = cycleMean (last) > oldCentre ? 1.0 : -1.0;
    for (std::int64_t j = oldEnd + 1; j <= last; ++j)
        if ((cycleMean (j) - midpoint) * side > 0.0)
            return std::clamp<std::int64_t> (j - cycleReadings / 2, noteStart + 1, last);
    return candidateSince;
}

void NoteTranscriber::startNote (std::int64_t first, const Context& context, NoteEventSink& sink) noexcept
{
    const auto pitch = note.step >= 0 && context.correcting && context.scale != nullptr &&
                               !context.scale->isBypassed (note.step)
                           ? NotePitch::named (note.pitchKeyCents)
                           : NotePitch::nearest (note.pitchKeyCents);
    const std::int64_t stamp = std::max (lastStamp, sampleOf (first));
    if (!rangeStated)
    {
        // RPN 0 (pitch-bend sensitivity): semitones, cents; then the null RPN, so that a stray data entry
        // changes nothing.
        const int rpn[][2] = {{101, 0}, {100, 0},   {6, NotePitch::bendRangeSemitones},
                              {38, 0},  {101, 127}, {100, 127}};
        for (const auto& cc : rpn)
            sink.noteEvent (NoteEvent::controller (stamp, channel, cc[0], cc[1]));
        rangeStated = true;
    }
    sink.noteEvent (NoteEvent::pitchBend (stamp, channel, pitch.bendValue()));
    sink.noteEvent (NoteEvent::noteOn (stamp, channel, pitch.key, velocity));
    sentKey = pitch.key;
    sounding = true;
    noteStart = first;
    lastStamp = stamp;
    candidateSince = -1;
}

void NoteTranscriber::endNote (std::int64_t sample, NoteEventSink& sink) noexcept
{
    if (!sounding)
        return;
    const std::int64_t stamp = std::max (lastStamp, sample);
    sink.noteEvent (NoteEvent::noteOff (stamp, channel, sentKey));
    lastStamp = stamp;
    sounding = false;
}

void NoteTranscriber::finish (std::int64_t sample, NoteEventSink& sink) noexcept
{
    endNote (sample, sink);
    runStart = -1;
}

void NoteTranscriber::endRun (const Context& context, NoteEventSink& sink) noexcept
{
    // A note too short to have been decided yet is sent whole if long enough.
    if (!sounding && lastVoiced - runStart + 1 >= minNoteReadings)
    {
        note = identify (mean (runStart, lastVoiced), context, -1);
        startNote (runStart, context, sink);
    }
    endNote (sampleOf (lastVoiced), sink);
    runStart = -1;
    gap = suspects = 0;
}

void NoteTranscriber::keepSlipsSince (std::int64_t last) noexcept
{
    // Backwards from the newest: each unheard reading takes the value of the heard one after it.
    float carried = at (count - 1);
    for (std::int64_t j = count - 1; j > last; --j)
    {
        auto& slot = cents[(std::size_t) (j % historySize)];
        if (slot == unheard)
            slot = carried;
        else
            carried = slot;
    }
    lastVoiced = count - 2; // the push goes on as for a voiced reading after a gap up to here
}

void NoteTranscriber::push (const Reading& reading, const Context& context, NoteEventSink& sink) noexcept
{
    const std::int64_t i = count++;
    samples[(std::size_t) (i % historySize)] = reading.sample;
    const bool voiced = reading.voiced && reading.hz > 0.0 && std::isfinite (reading.hz) &&
                        context.a4Hz > 0.0 && std::isfinite (context.a4Hz);
    const float c = voiced ? (float) NotePitch::keyCents (reading.hz, context.a4Hz) : unheard;
    cents[(std::size_t) (i % historySize)] = c;

    // A reading far from the voice's last, for a moment, is the tracker's slip (an octave or a whole fraction
    // of the period, in breath), not the voice: it waits. If the voice comes back, it is filled like a gap;
    // if it lasts excursionSeconds, the voice has leapt and the readings it waited through count.
    const bool far = voiced && runStart >= 0 && std::abs (c - at (lastVoiced)) > jumpCents;
    if (far && gap < releaseReadings)
    {
        if (++suspects < excursionReadings)
            return;
        keepSlipsSince (lastVoiced);
    }

    if (!voiced)
    {
        // A break longer than the release may still be the tracker losing a breathy voice: the note waits
        // for bridgeSeconds, and goes on if the voice comes back where it was.
        if (runStart >= 0 && ++gap >= bridgeReadings)
            endRun (context, sink);
        return;
    }
    if (far && gap >= releaseReadings)
        endRun (context, sink); // back elsewhere after more than the release: a new note

    if (runStart < 0)
        runStart = i;
    // Readings of a short gap belong to neither side: the voice's own reading fills them.
    for (std::int64_t j = lastVoiced + 1; runStart < j && j < i; ++j)
        cents[(std::size_t) (j % historySize)] = at (i);
    lastVoiced = i;
    gap = suspects = 0;

    if (!sounding)
    {
        if (i - runStart + 1 >= cycleReadings)
        {
            note = identify (mean (runStart, i), context, -1);
            startNote (runStart, context, sink);
        }
        return;
    }

    const std::int64_t from = std::max (noteStart, i - cycleReadings + 1);
    const Identity now = identify (mean (from, i), context, note.step);
    if (now.key == note.key)
    {
        candidateSince = -1;
        return;
    }
    if (candidateSince < 0 || now.key != candidateKey)
    {
        candidateKey = now.key;
        candidateSince = i;
        return;
    }
    if (i - candidateSince + 1 < minNoteReadings)
        return;

    // A new note: find where it began, and judge its step from its own readings.
    const std::int64_t k = changePoint (i);
    const Identity fresh = identify (mean (k, i), context, now.step);
    if (fresh.key == note.key)
    {
        candidateSince = -1;
        return;
    }
    endNote (sampleOf (k), sink);
    note = fresh;
    startNote (k, context, sink);
}
