// Cost of one frame of the pitch graph at the default meter size (736 x 176): draining the queue,
// following the voice and painting, with six seconds of a sung line with vibrato in view. Peers in the
// same run: the cents meter it replaces, and the two ways of getting a finished frame onto a Graphics.
// The counter rt_fraction is CPU seconds per second of display at 30 frames a second.

#include "editor/TuneEditor.h"
#include "editor/TunePlugin.h"
#include "editor/graph/ImageRuns.h"
#include "editor/graph/PitchGraph.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kFramesPerSecond = 30.0;

void reportPerDisplaySecond (benchmark::State& state)
{
    state.counters["rt_fraction"] = benchmark::Counter (
        1.0 / kFramesPerSecond, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** A phrase: notes a few steps apart with glides, vibrato, short unvoiced gaps; corrected onto steps. */
PitchRecord sungAt (double seconds)
{
    PitchRecord r;
    r.seconds = seconds;
    const int note = (int) std::floor (seconds / 0.7);
    r.voiced = std::fmod (seconds, 0.7) > 0.08;
    const double cents = 100.0 * ((note * 5) % 9) + 25.0 * std::sin (2.0 * 3.14159 * 5.5 * seconds);
    r.detectedHz = r.voiced ? (float) (329.63 * std::exp2 (cents / 1200.0)) : 0.0f;
    r.ratio = (float) std::exp2 ((100.0 * std::round (cents / 100.0) - cents) / 1200.0);
    r.targetStep = 2 * ((note * 5) % 9);
    return r;
}

struct GraphRig
{
    GraphRig()
    {
        scale.tonicHz = 329.63;
        scale.rootIndex = 4;
        scale.enabledMask =
            (1u << 2) | (1u << 6) | (1u << 10) | (1u << 13) | (1u << 16) | (1u << 20) | (1u << 23);
        scale.bypassMask = 1u << 13;
        graph = std::make_unique<PitchGraph> (*fifo, [this] { return scale; });
        graph->setBounds (0, 0, 736, 176);
        while (now < 6.0)
            feed();
        graph->tick (1.0 / kFramesPerSecond);
    }

    /** One frame's worth of analyses (one every 3 ms). */
    void feed()
    {
        for (int i = 0; i < 11; ++i, now += 0.003)
            if (!fifo->push (sungAt (now)))
                graph->tick (0.0);
    }

    std::unique_ptr<PitchRecordFifo> fifo = std::make_unique<PitchRecordFifo>();
    GridScale scale;
    std::unique_ptr<PitchGraph> graph;
    double now = 0.0;
    juce::Image target{juce::Image::ARGB, 736, 176, true};
};

void BM_PitchGraphFrame (benchmark::State& state)
{
    GraphRig rig;
    juce::Graphics g (rig.target);
    for (auto _ : state)
    {
        rig.feed();
        rig.graph->tick (1.0 / kFramesPerSecond);
        rig.graph->paint (g);
    }
    reportPerDisplaySecond (state);
}
BENCHMARK (BM_PitchGraphFrame)->Unit (benchmark::kMicrosecond);

void BM_CentsMeterFrame (benchmark::State& state)
{
    TunePlugin processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& e = dynamic_cast<TuneEditor&> (*editor);
    juce::Image target (juce::Image::ARGB, 736, 176, true);
    juce::Graphics g (target);
    for (auto _ : state)
    {
        e.timerCallback();
        e.drawArc (g, {0.0f, 0.0f, 736.0f, 176.0f});
    }
    reportPerDisplaySecond (state);
    processor.editorBeingDeleted (editor.get());
}
BENCHMARK (BM_CentsMeterFrame)->Unit (benchmark::kMicrosecond);

// A finished graph frame onto a Graphics: as solid runs (what paint does) or as one drawn image.
void BM_FrameOut (benchmark::State& state)
{
    GraphRig rig;
    juce::Image frame (juce::Image::ARGB, 736, 176, true);
    {
        juce::Graphics g (frame);
        rig.graph->paint (g);
    }
    juce::Graphics g (rig.target);
    for (auto _ : state)
    {
        if (state.range (0) == 0)
            fillFromImageByRuns (g, frame);
        else
            g.drawImageAt (frame, 0, 0);
    }
    state.SetLabel (state.range (0) == 0 ? "runs" : "drawImageAt");
    reportPerDisplaySecond (state);
}
BENCHMARK (BM_FrameOut)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit; // components and fonts
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
