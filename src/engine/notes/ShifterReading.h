#pragma once

#include "engine/PsolaShifter.h"
#include "engine/notes/NoteTranscriber.h"

/** The transcriber's reading of the analysis the shifter has just made (from its observer): voiced when
    the tracker gave a pitch, at the pitch the engine follows. */
inline NoteTranscriber::Reading shifterReading (const PsolaShifter& shifter,
                                                std::int64_t sampleIndex) noexcept
{
    NoteTranscriber::Reading r;
    r.sample = sampleIndex;
    r.voiced = shifter.periodTracker().outputValid;
    r.hz = shifter.detectedPitchHz();
    return r;
}
