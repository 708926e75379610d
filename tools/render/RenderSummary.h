#pragma once

#include <juce_core/juce_core.h>

class TuneProcessor;

/** The line mirvane-render prints after a successful render (unless -q): the file written, its
    duration, the maqam or the steps, and the latency, e.g.
    "wrote out.wav: 12.35 s, Bayati on D (steps 0 3 6 10 14 20 22), latency 837 samples (19.0 ms), removed" */
namespace RenderSummary
{
juce::String line (TuneProcessor& processor, const juce::File& output, double seconds, int latencySamples,
                   double sampleRate, bool latencyKept);

/** The catalogue name of the enabled steps ("Bayati"), or "custom steps" when no entry has them. */
juce::String maqamName (TuneProcessor& processor);
} // namespace RenderSummary
