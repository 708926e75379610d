#pragma once

#include "ModulatingTakes.h"
#include "core/Maqamat.h"

/** A sung section in a catalogue entry's degrees, for the Follow tests' modulating takes. */
inline MaqamTakes::Spec catalogueSection (const char* maqam, double tonicHz, double seconds,
                                          std::uint32_t seed)
{
    const auto& m = kMaqamat[(size_t) maqamIndexOf (maqam)];
    MaqamTakes::Spec spec;
    spec.degreeCents.assign (m.cents.begin(), m.cents.end());
    spec.tonicCents = m.tonicCents;
    spec.tonicHz = tonicHz;
    spec.seconds = seconds;
    spec.seed = seed;
    return spec;
}
