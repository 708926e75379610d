#pragma once

#include <cstdint>

/** Note centres known ahead of the voice: an offline renderer that has heard the whole take hands them to
    the engine, which then uses them in place of its causal estimate (NoteCentre). Asked once per voiced
    analysis on the thread that runs the engine: centreAt() must not allocate, lock or wait. */
struct CentreSource
{
    /** The centre of the note an analysis belongs to, in cents above A4 = 440 Hz. */
    struct Centre
    {
        double cents = 0.0;
        double weight = 0.0;  ///< 0..1: share of the movement around the centre the reading may keep
        bool settled = false; ///< the note's step is the centre's, not the reading's
    };

    virtual ~CentreSource() = default;

    /** The centre for the analysis whose newest input sample is newestSample (counted from the engine's
        prepare()); false when the source knows nothing there (the engine's own estimate is then used). */
    virtual bool centreAt (std::int64_t newestSample, Centre& centre) const noexcept = 0;
};
