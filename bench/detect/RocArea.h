#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

/** Area under the ROC curve of score for label (ties count half): the chance that a right answer
    scores above a wrong one. 0.5 when either kind is missing (nothing to tell apart). */
inline double rocArea (const std::vector<double>& score, const std::vector<bool>& label)
{
    std::vector<std::size_t> order (score.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort (order.begin(), order.end(),
               [&] (std::size_t a, std::size_t b) { return score[a] < score[b]; });
    double rankSum = 0.0, positives = 0.0;
    for (std::size_t i = 0; i < order.size();)
    {
        std::size_t j = i;
        while (j < order.size() && score[order[j]] == score[order[i]])
            ++j;
        const double rank = 0.5 * (double) (i + j - 1) + 1.0;
        for (std::size_t k = i; k < j; ++k)
            if (label[order[k]])
            {
                rankSum += rank;
                positives += 1.0;
            }
        i = j;
    }
    const double negatives = (double) score.size() - positives;
    if (positives == 0.0 || negatives == 0.0)
        return 0.5;
    return (rankSum - positives * (positives + 1.0) / 2.0) / (positives * negatives);
}
