/*
 * Turns each tracker analysis into targetRatio. A voiced analysis clamps the period, takes a
 * target from held notes or from the scale's held step, and raises target over reference to the
 * amount's power. Unvoiced analyses count silence toward releasing the ratio to 1 and later
 * forgetting the held degree.
 */
#include "engine/PsolaShifter.h"

#include <cmath>

void PsolaShifter::setScale (const bool* degrees, const bool* bypass, double tonic)
{
    setScale (degrees, bypass, tonic, nullptr);
}

void PsolaShifter::setScale (const bool* degrees, const bool* bypass, double tonic, const float* offsetCents)
{
    // A changed scale drops the held degree so the next step is chosen afresh.
    if (stepScale.set (degrees, bypass, tonic, offsetCents))
        lastDegree = -1;
}

void PsolaShifter::setNoteTargets (const MidiChannels* midi, double a4Hz) noexcept
{
    noteTargets = midi;
    // A non-finite or non-positive A4 keeps the previous tuning.
    if (std::isfinite (a4Hz) && a4Hz > 0.0)
        noteTargetsA4Hz = a4Hz;
}

double PsolaShifter::heldTarget (double hz)
{
    int held = lastDegree;
    const double target = stepScale.hold (hz, held);
    lastDegree = held;
    return target;
}

void PsolaShifter::updateTarget()
{
    if (tracker.outputValid)
    {
        period = tracker.outputPeriod;
        if (period < minPeriod)
            period = minPeriod;
        else if (period > maxPeriod)
            period = maxPeriod;

        detectedHz = sampleRate / period;
        confidence = tracker.confidence;

        const auto pitches = naturalPitches();
        // Held notes, when there are any, are the only targets; the scale's held step waits meanwhile.
        followingNote = noteTargets != nullptr && noteTargets->anyHeld();
        const double target = followingNote
                                  ? heldNote.choose (*noteTargets, pitches.stepFrom, noteTargetsA4Hz)
                                  : heldTarget (pitches.stepFrom);
        lastTargetHz = target;
        // amount scales the interval in octaves, e.g. amount 0.5 with target twice the reference
        // gives about 1.414, then clamped to 0.6..1.6.
        targetRatio = std::exp2 (perBlock.amount * std::log2 (target / pitches.reference));
        if (targetRatio < 0.6)
            targetRatio = 0.6;
        else if (targetRatio > 1.6)
            targetRatio = 1.6;

        voiced = true;
        unvoicedSamples = 0;
        return;
    }

    centre.push (false, 0.0);
    // Counting stops near 2^28 so a long silence cannot wrap the counter.
    if (unvoicedSamples <= 268435455)
        unvoicedSamples += hop;
    if (unvoicedSamples > releaseSamples)
    {
        targetRatio = 1.0;
        voiced = false;
        detectedHz = 0.0;
        confidence = tracker.confidence;
    }
    // The held degree is forgotten only after forgetSamples of silence.
    if (unvoicedSamples > forgetSamples)
        lastDegree = -1;
}
