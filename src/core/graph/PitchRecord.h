#pragma once

#include <cstdint>

/** What the engine knew after one tracker analysis, as the pitch graph draws it. Plain data: it is
    copied by value from the audio thread to the editor. */
struct PitchRecord
{
    double seconds = 0.0;         ///< engine clock: newest input sample of the analysis / sample rate
    float detectedHz = 0.0f;      ///< followed input pitch; 0 when unvoiced
    float ratio = 1.0f;           ///< pitch ratio the engine applies now, vibrato included
    std::int32_t targetStep = -1; ///< step the engine holds, 0..23; -1 = none
    bool voiced = false;          ///< the engine is following a voiced input
};

class PsolaShifter;

/** The record of the analysis the shifter has just made; sampleIndex as the shifter's observer gets it.
    Reads only; allocates nothing. */
PitchRecord pitchRecordOf (const PsolaShifter& shifter, std::int64_t sampleIndex) noexcept;
