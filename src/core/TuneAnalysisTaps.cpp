#include "core/TuneProcessor.h"

// Everything that listens to the engine's tracker analyses, on the audio thread, once per analysis
// (every 3 ms). One line per consumer; none may allocate, lock or wait.

void TuneProcessor::analysed (const PsolaShifter& engine, std::int64_t sampleIndex) noexcept
{
    // Only while the graph is shown: with it off this costs one relaxed load per analysis.
    if (graphShown.load (std::memory_order_relaxed))
        graphFifo.push (pitchRecordOf (engine, sampleIndex));
    liveDetection.analysed (engine.periodTracker());
    sungNotes.analysed (engine, sampleIndex);

    // Where a scale change that waits for a rest may go over (changeScaleAtRest).
    const auto& tracker = engine.periodTracker();
    restWatch.push (tracker.outputValid && tracker.outputPeriod > 0.0);
    if (restWatch.resting() != voiceResting.load (std::memory_order_relaxed))
        voiceResting.store (restWatch.resting(), std::memory_order_relaxed);
}
