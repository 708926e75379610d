#pragma once

#include "engine/TrackerRun.h"
#include "engine/natural/TakeCentres.h"

#include <cmath>
#include <vector>

/** The look-ahead centres of a whole mono take, from a tracker run exactly as the engine runs its own (the
    renderer's first pass, without the file): hand them to a PsolaShifter with setCentreSource() before
    correcting the same take. Header-only, for the engine's tests and benchmarks. */
inline TakeCentres lookAheadCentres (const std::vector<float>& take, double sampleRate, bool lowLatency)
{
    TrackerRun run;
    run.prepare (sampleRate, lowLatency);
    std::vector<TakeNotes::Reading> readings;
    run.push (
        take.data(), (int) take.size(),
        [&] (const PeriodTracker&, long long)
        {
            const double hz = run.pitchHz();
            readings.push_back ({hz > 0.0, hz > 0.0 ? (float) (1200.0 * std::log2 (hz / 440.0)) : 0.0f});
        });
    TakeCentres centres;
    centres.build (readings, sampleRate, run.hopSamples());
    return centres;
}
