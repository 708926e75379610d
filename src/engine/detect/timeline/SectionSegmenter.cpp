/*
 * Splits a take's phrases into sections, one key each, by choosing the cuts that minimise the
 * summed negative log-likelihood plus switchCost per change, with every section spanning at least
 * minSeconds. Prefix sums turn any stretch's log-likelihood into one subtraction per key.
 * contenders() narrows the keys to those ranking near the top somewhere, bestOver picks the best
 * of them for a stretch, and a dynamic program over cut positions, traced back through from,
 * yields the sections in order.
 */
#include "engine/detect/timeline/SectionSegmenter.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace
{
constexpr int keysPerStretch = 3; // the best few of each stretch take part
constexpr int maxKeys = 64;

/** Keys that are among the best few in some stretch of at least minSeconds (or in the whole take). */
std::vector<int> contenders (const std::vector<double>& cuts, const std::vector<double>& prefix, int numKeys,
                             double minSeconds)
{
    // cuts holds phrases + 1 boundaries in seconds: phrase u runs from cuts[u] to cuts[u + 1].
    const int phrases = (int) cuts.size() - 1;
    std::vector<double> votes ((size_t) numKeys, 0.0);
    auto vote = [&] (int i, int j)
    {
        std::vector<std::pair<double, int>> ranked;
        for (int k = 0; k < numKeys; ++k)
            ranked.push_back ({prefix[(size_t) j * numKeys + k] - prefix[(size_t) i * numKeys + k], k});
        // The first three keys by summed log-likelihood get 3, 2 and 1 votes: with sums A -3, B
        // -1, C -5, D -2, B gets 3, D 2 and A 1.
        std::partial_sort (ranked.begin(), ranked.begin() + std::min (keysPerStretch, numKeys), ranked.end(),
                           [] (const auto& a, const auto& b) { return a.first > b.first; });
        for (int r = 0; r < std::min (keysPerStretch, numKeys); ++r)
            votes[(size_t) ranked[(size_t) r].second] += keysPerStretch - r;
    };
    vote (0, phrases);
    for (int i = 0, j = 0; i < phrases; ++i)
    {
        // j never moves back, so each start i votes on the shortest stretch from it that reaches
        // minSeconds, or on the rest of the take.
        j = std::max (j, i + 1);
        while (j < phrases && cuts[(size_t) j] - cuts[(size_t) i] < minSeconds)
            ++j;
        vote (i, j);
    }
    std::vector<int> keys;
    for (int k = 0; k < numKeys; ++k)
        if (votes[(size_t) k] > 0.0)
            keys.push_back (k);
    // Equal votes keep the lower key first; the cap then drops the keys with the fewest votes.
    std::stable_sort (keys.begin(), keys.end(),
                      [&] (int a, int b) { return votes[(size_t) a] > votes[(size_t) b]; });
    if ((int) keys.size() > maxKeys)
        keys.resize ((size_t) maxKeys);
    return keys;
}
} // namespace

std::vector<SectionSegmenter::Section> SectionSegmenter::segment (const std::vector<double>& cuts,
                                                                  const std::vector<float>& logLikelihood,
                                                                  int numKeys, double switchCost,
                                                                  double minSeconds)
{
    const int phrases = (int) cuts.size() - 1;
    // Each phrase needs numKeys values, laid out phrase by phrase.
    if (phrases <= 0 || numKeys <= 0 || (int) logLikelihood.size() < phrases * numKeys)
        return {};

    // Running sums per key: prefix[u][k] = the log-likelihood of phrases 0..u-1 under k.
    std::vector<double> prefix ((size_t) (phrases + 1) * numKeys, 0.0);
    for (int u = 0; u < phrases; ++u)
        for (int k = 0; k < numKeys; ++k)
            prefix[(size_t) (u + 1) * numKeys + k] =
                prefix[(size_t) u * numKeys + k] + logLikelihood[(size_t) u * numKeys + k];
    const auto keys = contenders (cuts, prefix, numKeys, minSeconds);

    auto bestOver = [&] (int i, int j, int& key)
    {
        double most = -std::numeric_limits<double>::infinity();
        for (int k : keys)
        {
            const double ll = prefix[(size_t) j * numKeys + k] - prefix[(size_t) i * numKeys + k];
            if (ll > most)
            {
                most = ll;
                key = k;
            }
        }
        // Cost is the negated log-likelihood, so the best key gives the lowest cost.
        return -most;
    };

    // best[j]: the cheapest cut of phrases 0..j-1 whose last section ends at cut j.
    const double none = std::numeric_limits<double>::infinity();
    std::vector<double> best ((size_t) phrases + 1, none);
    std::vector<int> from ((size_t) phrases + 1, -1), keyOf ((size_t) phrases + 1, -1);
    best[0] = 0.0;
    for (int j = 1; j <= phrases; ++j)
        for (int i = 0; i < j; ++i)
        {
            // Only stretches of at least minSeconds that start at a reachable cut may form a
            // section.
            if (best[(size_t) i] == none || cuts[(size_t) j] - cuts[(size_t) i] < minSeconds)
                continue;
            int key = 0;
            // The first section pays no switch cost; each later one pays one change.
            const double c = best[(size_t) i] + bestOver (i, j, key) + (i > 0 ? switchCost : 0.0);
            if (c < best[(size_t) j])
            {
                best[(size_t) j] = c;
                from[(size_t) j] = i;
                keyOf[(size_t) j] = key;
            }
        }

    std::vector<Section> sections;
    // No chain of long enough stretches reaches the end only when the whole take is shorter than
    // minSeconds, so it becomes one section.
    if (best[(size_t) phrases] == none)
    {
        int key = 0;
        bestOver (0, phrases, key);
        return {{0, phrases, key}};
    }
    // Walks back from the last cut through each section's start, then reverses into playing order.
    for (int j = phrases; j > 0; j = from[(size_t) j])
        sections.push_back ({from[(size_t) j], j, keyOf[(size_t) j]});
    std::reverse (sections.begin(), sections.end());
    return sections;
}
