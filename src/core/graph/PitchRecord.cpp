#include "core/graph/PitchRecord.h"

#include "engine/PsolaShifter.h"

#include <algorithm>
#include <cmath>

PitchRecord pitchRecordOf (const PsolaShifter& shifter, std::int64_t sampleIndex) noexcept
{
    PitchRecord r;
    const double rate = shifter.sampleRateHz();
    r.seconds = rate > 0.0 ? (double) sampleIndex / rate : 0.0;
    r.voiced = shifter.isVoiced() && shifter.detectedPitchHz() > 0.0;
    r.detectedHz = r.voiced ? (float) shifter.detectedPitchHz() : 0.0f;
    r.targetStep = shifter.followsNote() ? -1 : shifter.heldStep(); // a held MIDI note is no step

    // The ratio the next output sample is read with: the smoothed ratio times the vibrato's swing at
    // the phase the engine uses next, limited as the engine limits it.
    double ratio = shifter.smoothedRatio();
    const float vibratoCents = shifter.settings().vibratoCents;
    if (vibratoCents > 0.01f)
        ratio *= std::exp2 (std::sin (shifter.vibratoPhaseRadians()) * vibratoCents / 1200.0);
    r.ratio = (float) std::clamp (ratio, 0.6, 1.6);
    return r;
}
