#pragma once

#include "engine/natural/TakeCentres.h"

#include <juce_core/juce_core.h>

#include <atomic>

/** The renderer's first pass for a natural correction with look-ahead: tracks the whole take as the engine
    will track it in the render (the channels mixed to mono as the processor mixes them, an analysis every
    hop from the first sample, the same latency mode) and finds each note's centre over the whole note
    (TakeCentres). The render then hands the centres to the processor (TuneProcessor::setCentreSource).
    Reads INPUT through the tools' one input path, with its guards; its memory grows with the take (a few
    bytes per 3 ms). */
namespace LookAheadPass
{
struct Outcome
{
    juce::String error; ///< why INPUT could not be read; empty on success
    bool interrupted = false;
    TakeCentres centres;
};

Outcome run (const juce::File& input, bool lowLatency, const std::atomic<bool>* interrupt);
} // namespace LookAheadPass
