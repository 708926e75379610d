#pragma once

#include "engine/natural/CentreSource.h"
#include "engine/natural/TakeNotes.h"

#include <cstdint>
#include <vector>

/** The look-ahead natural correction's centres for a whole take: its notes found with their boundaries
    (TakeNotes) and each note's centre estimated over the whole note (CentredFit). Every voiced analysis of a
    note gets the note's centre, settled and with weight 1 from its first reading to its last, so that the
    movement around the centre passes from the onset on: nothing is corrected before a cycle is heard, as
    the live estimate must.

    build() allocates (offline); centreAt() does not, and is what the engine asks (CentreSource). */
class TakeCentres : public CentreSource
{
public:
    /** A note and its centre, in the readings' reference. */
    struct Note
    {
        int first = 0, last = 0; ///< readings
        double centreCents = 0.0;
    };

    /** readings: one per analysis, cents above A4 = 440 Hz; analysis k saw the input up to sample
        (k + 1) hopSamples - 1, as the engine analyses from its prepare() on. */
    void build (const std::vector<TakeNotes::Reading>& readings, double sampleRate, int hopSamples);

    const std::vector<Note>& notes() const { return found; }

    bool centreAt (std::int64_t newestSample, Centre& centre) const noexcept override;

private:
    std::vector<Note> found;
    std::vector<int> noteOf; ///< per reading: index into found, -1 for none (unvoiced)
    std::int64_t hop = 1;
};
