/*
 * Gives target selection two pitches: both are the detected pitch when the natural share is 0;
 * otherwise one is the settled centre and the other is the detected pitch moved toward the centre
 * by share times weight, in cents.
 */
#include "engine/PsolaShifter.h"

#include <algorithm>
#include <cmath>

PsolaShifter::NaturalPitches PsolaShifter::naturalPitches()
{
    const double cents = 1200.0 * std::log2 (detectedHz / 440.0);
    // Pushed before the early return so the centre keeps following the voice even with natural at
    // 0.
    centre.push (true, cents);
    const double share = (double) std::clamp (perBlock.natural, 0.0f, 1.0f);
    if (!(share > 0.0))
        return {detectedHz, detectedHz}; // natural 0: exactly the target as it always was

    CentreSource::Centre c{centre.centre(), centre.weight(), centre.settled()};
    if (centreSource != nullptr)
    {
        CentreSource::Centre known;
        if (centreSource->centreAt (written - 1, known) && std::isfinite (known.cents) &&
            std::isfinite (known.weight))
            c = {known.cents, std::clamp (known.weight, 0.0, 1.0), known.settled};
    }
    const double centreHz = 440.0 * std::exp2 (c.cents / 1200.0);
    const double kept = share * c.weight;
    return {c.settled ? centreHz : detectedHz,
            kept > 0.0 ? detectedHz * std::exp2 (kept * (c.cents - cents) / 1200.0) : detectedHz};
}
