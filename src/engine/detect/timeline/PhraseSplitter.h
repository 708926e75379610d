#pragma once

#include "engine/detect/StablePitchFilter.h"

#include <cstdint>
#include <vector>

/** Cuts a stream of tracker analyses into phrases at the rests, the only places where one section of
    a performance may end and the next begin: a phrase ends where the voice has been silent for
    restSeconds (the silence after which the detector counts a phrase ending), so a cut between two
    phrases never falls inside a note.

    Each phrase carries what the timeline scores it by: its stable pitches (StablePitchFilter: vibrato
    centres, regular ornaments at their centre; glides and onsets left out) as seconds per 1-cent
    pitch class, and the note it rested on, if any. prepare() allocates; push() and finish() never do. */
class PhraseSplitter
{
public:
    static constexpr double restSeconds = 0.3;

    struct Phrase
    {
        std::int64_t firstAnalysis = 0; ///< its first voiced analysis (counting from 0)
        std::int64_t lastAnalysis = 0;  ///< its last voiced analysis
        double stableSeconds = 0.0;
        /** Seconds of stable pitch per pitch class: bin b holds [b, b + 1) cents above C on the
            A4 = 440 Hz grid. */
        std::vector<float> pitchClass;
        bool rested = false;      ///< it ended on a held note (a phrase ending)
        double endingCents = 0.0; ///< that note's pitch class
        double endingWeight =
            0.0; ///< its weight as an ending: seconds held (at most 2), half if reached from below
    };

    void prepare (double analysesPerSecond);
    void reset();

    /** One analysis (hz <= 0 or not finite when unvoiced). True when a phrase closed with it: then
        phrase() holds it until the next call. */
    bool push (double hz, double confidence);

    /** The input ended: closes the phrase still open. True when there was one. */
    bool finish();

    const Phrase& phrase() const { return closed; }

    /** The voice is silent now, long enough to have ended a phrase. */
    bool resting() const { return unvoicedRun >= restAnalyses; }

    std::int64_t analyses() const { return index; }

private:
    StablePitchFilter filter;
    double perSecond = 333.0;
    long long restAnalyses = 100;
    std::int64_t index = 0;
    long long unvoicedRun = 0;
    bool open = false;
    Phrase current, closed;

    void close();
    void noteEnding (const StablePitchFilter::Output& out);
};
