#pragma once

#include <vector>

/** Cuts a sequence of phrases into sections, each in one key, offline: the cut that explains the
    phrases best (the sum of each section's log-likelihood under its own key) less switchCost per
    change, with every section at least minSeconds long.

    Phrase u lies between the cuts before and after it (cutSeconds[u] and cutSeconds[u + 1], U + 1
    values: the take's start, a point in each rest between phrases, the take's end). logLikelihood
    holds U x numKeys values, phrase by phrase. Exact dynamic programming over the cuts, over the keys
    that are best, or nearly, in some stretch of minSeconds (every key in a long take would cost
    U^2 x keys); a take shorter than two sections is one. */
namespace SectionSegmenter
{
struct Section
{
    int firstPhrase = 0, endPhrase = 0; ///< [first, end)
    int key = 0;
};

std::vector<Section> segment (const std::vector<double>& cutSeconds, const std::vector<float>& logLikelihood,
                              int numKeys, double switchCost, double minSeconds);
} // namespace SectionSegmenter
