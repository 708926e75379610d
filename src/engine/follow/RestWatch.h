#pragma once

#include "engine/detect/timeline/PhraseSplitter.h"

#include <algorithm>
#include <cmath>

/** Tells whether the voice rests: no voiced analysis for as long as ends a phrase (PhraseSplitter). A
    rest this long is longer than the engine's delay, so nothing of the last note is still being
    corrected. Only the count of a silence: allocation-free, the audio thread keeps one. */
class RestWatch
{
public:
    static constexpr double restSeconds = PhraseSplitter::restSeconds;

    void prepare (double analysesPerSecond)
    {
        needed = std::max (1, (int) std::lround (restSeconds * std::max (1.0, analysesPerSecond)));
        reset();
    }

    /** Nothing heard yet counts as a rest. */
    void reset() { unvoiced = needed; }

    void push (bool voiced) { unvoiced = voiced ? 0 : std::min (unvoiced + 1, needed); }

    bool resting() const { return unvoiced >= needed; }

private:
    int needed = 67;
    int unvoiced = 67;
};
