/*
 * Builds each note's centre for a whole take. TakeNotes splits the readings into notes, CentredFit
 * fits each note's centre from its voiced, non-glide readings, and each voiced reading is mapped
 * to its note's index. centreAt() then turns a sample position into an analysis index and returns
 * that note's centre. build() must run before centreAt().
 */
#include "engine/natural/TakeCentres.h"

#include "engine/natural/CentredFit.h"

#include <algorithm>
#include <cmath>

void TakeCentres::build (const std::vector<TakeNotes::Reading>& readings, double sampleRate, int hopSamples)
{
    // Keeping hop at least 1 stops the rate and centreAt()'s division from dividing by zero.
    hop = std::max (1, hopSamples);
    const double rate = sampleRate / (double) hop;
    found.clear();
    noteOf.assign (readings.size(), -1);
    const auto glide = TakeNotes::gliding (readings, rate);
    std::vector<float> cents;
    std::vector<bool> use;
    for (const auto& span : TakeNotes::find (readings, rate))
    {
        cents.clear();
        use.clear();
        for (int k = span.first; k <= span.last; ++k)
        {
            const auto& r = readings[(size_t) k];
            // Unvoiced readings hold a placeholder 0 so that indices stay aligned with the span.
            // They are kept out of the fit by use.
            cents.push_back (r.voiced ? r.cents : 0.0f);
            use.push_back (r.voiced && !glide[(size_t) k]);
            if (r.voiced)
                noteOf[(size_t) k] = (int) found.size();
        }
        double centre = CentredFit::centre (cents, use, rate);
        if (std::isnan (centre)) // all glide: every voiced reading counts
        {
            for (int k = span.first; k <= span.last; ++k)
                use[(size_t) (k - span.first)] = readings[(size_t) k].voiced;
            centre = CentredFit::centre (cents, use, rate);
        }
        found.push_back ({span.first, span.last, centre});
    }
}

bool TakeCentres::centreAt (std::int64_t newestSample, Centre& centre) const noexcept
{
    // Analysis k saw samples up to (k + 1) hop - 1.
    const std::int64_t k = (newestSample + 1) / hop - 1;
    // With hop 256, sample 511 gives k = 512 / 256 - 1 = 1, while samples before the first full
    // hop give k = -1. Out-of-range and unvoiced readings report no centre.
    if (k < 0 || k >= (std::int64_t) noteOf.size() || noteOf[(size_t) k] < 0)
        return false;
    centre.cents = found[(size_t) noteOf[(size_t) k]].centreCents;
    centre.weight = 1.0;
    centre.settled = true;
    return true;
}
