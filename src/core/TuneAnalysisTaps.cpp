#include "TuneProcessor.h"

// Everything that follows the tracker's analyses on the audio thread: one line per consumer.
void TuneProcessor::analysed (const PsolaShifter& engine, std::int64_t) noexcept
{
    liveDetection.analysed (engine.tracker);
}
