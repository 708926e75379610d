#pragma once

#include "MaqamTakes.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"

/** A synthetic take's spec in a catalogue entry, by its English name. */
namespace CatalogueTakes
{
inline MaqamTakes::Spec spec (const char* maqam, double tonicHz, double seconds, std::uint32_t seed)
{
    const auto& m = kMaqamat[(size_t) maqamIndexOf (maqam)];
    MaqamTakes::Spec s;
    s.degreeCents.assign (m.cents.begin(), m.cents.end());
    s.tonicCents = DetectCatalogue::tonicCents (m);
    s.tonicHz = tonicHz;
    s.seconds = seconds;
    s.seed = seed;
    return s;
}
} // namespace CatalogueTakes
