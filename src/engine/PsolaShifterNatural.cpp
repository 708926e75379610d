#include "engine/PsolaShifter.h"

#include <algorithm>
#include <cmath>

PsolaShifter::NaturalPitches PsolaShifter::naturalPitches()
{
    const double cents = 1200.0 * std::log2 (detectedHz / 440.0);
    centre.push (true, cents);
    const double share = (double) std::clamp (perBlock.natural, 0.0f, 1.0f);
    if (!(share > 0.0))
        return {detectedHz, detectedHz}; // natural 0: exactly the target as it always was

    const double centreHz = 440.0 * std::exp2 (centre.centre() / 1200.0);
    const double kept = share * centre.weight();
    return {centre.settled() ? centreHz : detectedHz,
            kept > 0.0 ? detectedHz * std::exp2 (kept * (centre.centre() - cents) / 1200.0) : detectedHz};
}
