/*
 * Turns the maqam catalogue into the detector's table of entries, and locates a detected
 * candidate's tonic in three forms: a semitone with a half-flat flag, a quarter-tone pitch, and an
 * English name spelled by the candidate's enabled steps.
 */
#include "core/detect/DetectCatalogue.h"

#include "core/PitchNames.h"

#include <cmath>

namespace DetectCatalogue
{
double tonicCents (const Maqam& maqam)
{
    return maqam.tonicCents;
}

TonicNote tonicNote (const Detect::Candidate& candidate)
{
    const double tonicStep = tonicCents (kMaqamat[(size_t) candidate.entries[0]]);
    // A tonic of 1150 cents gives 23 quarter tones, and (23 + 1) / 2 = 12 semitones. That lands on
    // the root's own pitch class, and the odd count marks it half-flat.
    const int quarterTones = (int) std::lround (tonicStep / 50.0);
    return {(candidate.root + (quarterTones + 1) / 2) % 12, quarterTones % 2 != 0};
}

int tonicPitch (const Detect::Candidate& candidate)
{
    const double tonicStep = tonicCents (kMaqamat[(size_t) candidate.entries[0]]);
    return PitchNames::stepPitch (((candidate.root % 12) + 12) % 12, (int) std::lround (tonicStep / 50.0));
}

juce::String tonicNameEnglish (const Detect::Candidate& candidate)
{
    std::uint32_t mask = 0;
    for (int k = 0; k < Detect::numSteps; ++k)
        mask |= candidate.stepEnabled[k] ? 1u << k : 0u;
    return PitchNames::ScaleSpelling (candidate.root, mask).englishLong (tonicPitch (candidate));
}

const std::array<Detect::ScaleEntry, 56>& entries()
{
    static const auto table = []
    {
        std::array<Detect::ScaleEntry, 56> out{};
        for (size_t i = 0; i < kMaqamat.size(); ++i)
        {
            const auto& m = kMaqamat[i];
            // numDegrees counts the degrees as they are copied, in the catalogue's order.
            for (double c : m.cents)
                out[i].cents[out[i].numDegrees++] = c;
            out[i].tonicCents = tonicCents (m);
        }
        return out;
    }();
    return table;
}
} // namespace DetectCatalogue
