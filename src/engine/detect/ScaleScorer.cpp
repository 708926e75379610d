#include "engine/detect/ScaleScorer.h"

#include "engine/detect/CircularFilters.h"
#include "engine/detect/DoublePair.h"
#include "engine/peaks/ParabolicPeak.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double plainSigmaCents = 6.0;   // the histogram's own smoothing
constexpr double narrowSigmaCents = 12.0; // a semitone-grid degree
constexpr int toleranceCents = 15;        // a neutral degree matches the sung pitch best placed this near
constexpr double restSigmaCents = 20.0;   // resting notes: where the tonic is, roughly

std::vector<float> gaussian (double sigma, double flatHalfWidth)
{
    const int radius = (int) std::ceil (flatHalfWidth + 3.0 * sigma); // 99.7 % of the mass
    std::vector<float> k ((size_t) (2 * radius + 1));
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i)
    {
        const double d = std::max (0.0, std::abs ((double) i) - flatHalfWidth);
        const double v = std::exp (-0.5 * d * d / (sigma * sigma));
        k[(size_t) (i + radius)] = (float) v;
        sum += v;
    }
    for (auto& v : k)
        v = (float) (v / sum);
    return k;
}

std::vector<float> convolveKernels (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> out (a.size() + b.size() - 1, 0.0f);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            out[i + j] += a[i] * b[j];
    return out;
}

/** One group's degrees at the coarse positions, as rows of their shapes' tables. */
struct LikelihoodRows
{
    const double* mass[Detect::maxDegrees];
    const double* cost[Detect::maxDegrees];
    int numDegrees;
    double logDegree, totalMass, logBackground, perMass;
};

/** The log-likelihood per unit of mass at every tabulated position: summed degree by degree, as
    ScaleScorer::logLikelihoodAt() sums them, a few positions at a time in registers. */
template <typename Vector>
[[gnu::always_inline]] inline void sumLikelihoods (const LikelihoodRows& rows, double* logLikelihood)
{
    constexpr int width = (int) (sizeof (Vector) / sizeof (double));
    constexpr int vectors = 8 / width;
    for (int k = 0; k < ScaleScorer::bins / ScaleScorer::coarseStep; k += vectors * width)
    {
        Vector sum[vectors] = {}, explained[vectors] = {};
        for (int d = 0; d < rows.numDegrees; ++d)
            for (int v = 0; v < vectors; ++v)
            {
                Vector m, cost;
                loadDoubles (m, rows.mass[d] + k + width * v);
                loadDoubles (cost, rows.cost[d] + k + width * v);
                sum[v] += m * rows.logDegree - cost;
                explained[v] += m;
            }
        for (int v = 0; v < vectors; ++v)
        {
            const Vector unexplained = rows.totalMass - explained[v];
            const Vector background = unexplained > 0.0 ? unexplained : 0.0; // std::max (0.0, x)
            const Vector out = (sum[v] + background * rows.logBackground) * rows.perMass;
            storeDoubles (logLikelihood + k + width * v, out);
        }
    }
}

#if MIRVANE_DETECT_AVX
MIRVANE_TARGET_AVX void sumLikelihoodsWide (const LikelihoodRows& rows, double* logLikelihood)
{
    sumLikelihoods<DoubleQuad> (rows, logLikelihood);
}
#endif
} // namespace

void ScaleScorer::prepare (const Detect::ScaleEntry* entries, int numEntries)
{
    // Kept as doubles (converted exactly from the float kernels) for the filters.
    const auto plain = gaussian (plainSigmaCents, 0.0);
    const auto narrow = convolveKernels (plain, gaussian (narrowSigmaCents, 0.0));
    const auto rest = gaussian (restSigmaCents, 0.0);
    plainKernel.assign (plain.begin(), plain.end());
    narrowKernel.assign (narrow.begin(), narrow.end());
    restKernel.assign (rest.begin(), rest.end());
    smoothed.assign (bins, 0.0f);
    narrowMatch.assign (2 * bins, 0.0f);
    wideMatch.assign (2 * bins, 0.0f);
    restSmoothed.assign (bins, 0.0f);
    restTolerant.assign (bins, 0.0f);
    tonicPrior.assign (bins, 0.0f);
    padding = (int) std::max ({narrowKernel.size(), restKernel.size(), plainKernel.size()}) / 2;
    paddedPitch.assign ((size_t) (bins + 2 * padding), 0.0);
    paddedRest.assign ((size_t) (bins + 2 * padding), 0.0);
    restNonzero.assign ((size_t) (bins + 2 * padding), 0);
    maxScratch.assign ((size_t) (3 * (bins + 2 * windowCents)), 0.0f);
    running.assign ((size_t) (4 * bins + 1), Running{0.0, 0.0, 0.0});
    logBackground = std::log (backgroundShare / bins);

    groups.clear();
    groups.reserve ((size_t) Detect::maxEntries);
    shapes.clear();
    for (int e = 0; e < std::min (numEntries, Detect::maxEntries); ++e)
    {
        Group g;
        g.entries[g.numEntries++] = e;
        const auto& entry = entries[e];
        for (int d = 0; d < std::min (entry.numDegrees, Detect::maxDegrees); ++d)
        {
            const int bin = Detect::wrapBin (std::llround (entry.cents[d]));
            if (std::find (g.degreeBins, g.degreeBins + g.numDegrees, bin) != g.degreeBins + g.numDegrees)
                continue;
            g.degreeBins[g.numDegrees] = bin;
            g.neutral[g.numDegrees] = bin % 100 != 0;
            ++g.numDegrees;
            g.stepEnabled[Detect::wrapBin (std::llround (bin / 50.0) * 50) / 50] = true;
        }
        std::sort (g.degreeBins, g.degreeBins + g.numDegrees);
        for (int d = 0; d < g.numDegrees; ++d)
            g.neutral[d] = g.degreeBins[d] % 100 != 0;
        // A neutral degree is tolerant only where it has room: beside a degree 50 cents away it would
        // take that degree's notes for its own.
        for (int d = 0; d < g.numDegrees; ++d)
        {
            g.tolerant[d] = g.neutral[d];
            for (int other = 0; other < g.numDegrees; ++other)
                if (other != d && std::abs (std::remainder ((double) (g.degreeBins[d] - g.degreeBins[other]),
                                                            1200.0)) < 99.0)
                    g.tolerant[d] = false;
        }
        g.tonicCents = std::fmod (std::fmod (entry.tonicCents, 1200.0) + 1200.0, 1200.0);
        if (g.numDegrees == 0)
            continue;

        // Each degree takes the pitches within windowCents, or up to half way to a neighbour (the
        // lower degree keeps the middle bin out, so no pitch is counted twice).
        for (int d = 0; d < g.numDegrees; ++d)
        {
            const int below = g.degreeBins[d] - g.degreeBins[(d + g.numDegrees - 1) % g.numDegrees];
            const int above = g.degreeBins[(d + 1) % g.numDegrees] - g.degreeBins[d];
            const int gapBelow = g.numDegrees == 1 ? bins : (below + bins - 1) % bins + 1;
            const int gapAbove = g.numDegrees == 1 ? bins : (above + bins - 1) % bins + 1;
            g.windowLow[d] = -std::min (windowCents, gapBelow / 2);
            g.windowHigh[d] = std::min (windowCents, (gapAbove + 1) / 2 - 1);
        }
        const double pi = 3.14159265358979323846;
        g.logDegree =
            std::log ((1.0 - backgroundShare) / g.numDegrees) - std::log (sigmaCents * std::sqrt (2.0 * pi));
        g.tonicBin = Detect::wrapBin (std::llround (g.tonicCents));
        for (int d = 0; d < g.numDegrees; ++d)
            if (g.degreeBins[d] == g.tonicBin)
                g.tonicTolerant =
                    g.neutral[d] && g.windowLow[d] <= -windowCents && g.windowHigh[d] >= windowCents;

        auto same = std::find_if (groups.begin(), groups.end(),
                                  [&g] (const Group& other)
                                  {
                                      return std::equal (g.stepEnabled, g.stepEnabled + Detect::numSteps,
                                                         other.stepEnabled) &&
                                             std::abs (g.tonicCents - other.tonicCents) < 1.0;
                                  });
        if (same != groups.end())
        {
            if (same->numEntries < Detect::maxNamesPerCandidate)
                same->entries[same->numEntries++] = e;
            continue;
        }

        // The template's own mean and deviation over the circle, for the correlation.
        std::vector<double> shape (bins, 0.0);
        for (int d = 0; d < g.numDegrees; ++d)
        {
            const auto& k = narrowKernel;
            const int radius = (int) k.size() / 2;
            for (int i = -radius; i <= radius; ++i)
                shape[(size_t) Detect::wrapBin (g.degreeBins[d] + i)] += k[(size_t) (i + radius)];
        }
        double sum = 0.0, sumSquares = 0.0;
        for (double v : shape)
        {
            sum += v;
            sumSquares += v * v;
        }
        g.templateMean = sum / bins;
        g.templateDeviation =
            std::sqrt (std::max (1.0e-20, sumSquares / bins - g.templateMean * g.templateMean));
        for (int d = 0; d < g.numDegrees; ++d)
        {
            g.degreeShape[d] =
                shapeOf (g.windowLow[d], g.windowHigh[d], g.neutral[d], g.degreeBins[d] % coarseStep);
            g.degreeOffset[d] = g.degreeBins[d] / coarseStep;
            auto& shape = shapes[(size_t) g.degreeShape[d]];
            shape.firstEntry = std::min (shape.firstEntry, g.degreeOffset[d]);
            shape.lastEntry = std::max (shape.lastEntry, g.degreeOffset[d] + tabulatedPositions);
        }
        groups.push_back (g);
    }
    shapeMass.assign (shapes.size() * shapeEntries, 0.0);
    shapeCost.assign (shapes.size() * shapeEntries, 0.0);
}

int ScaleScorer::shapeOf (int windowLow, int windowHigh, bool neutral, int residue)
{
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        const auto& s = shapes[i];
        if (s.windowLow == windowLow && s.windowHigh == windowHigh && s.neutral == neutral &&
            s.residue == residue)
            return (int) i;
    }
    Shape s;
    s.windowLow = windowLow;
    s.windowHigh = windowHigh;
    s.neutral = neutral;
    s.residue = residue;
    s.firstEntry = shapeEntries;
    s.lastEntry = 0;
    shapes.push_back (s);
    return (int) shapes.size() - 1;
}

void ScaleScorer::load (const float* pitchMass, const float* restMass, const float* prior)
{
    std::copy (prior, prior + bins, tonicPrior.begin());
    numRestNonzero = 0;
    for (int i = 0; i < bins + 2 * padding; ++i)
    {
        const int b = Detect::wrapBin (i - padding);
        paddedPitch[(size_t) i] = pitchMass[b];
        paddedRest[(size_t) i] = restMass[b];
        if (restMass[b] != 0.0f)
            restNonzero[(size_t) numRestNonzero++] = i;
    }
    runningSoFar = {0.0, 0.0, 0.0};
}

void ScaleScorer::preparationStep (int step, double restTotal)
{
    if (step < smoothingSlices)
        smooth (step * sliceBins, (step + 1) * sliceBins);
    else if (step == smoothingSlices)
        tolerate();
    else if (step < smoothingSlices + 1 + momentPeriods)
    {
        accumulateMoments (step - smoothingSlices - 1);
        if (step == smoothingSlices + momentPeriods)
            finishSmoothing (restTotal);
    }
    else
    {
        const int first = (step - smoothingSlices - 1 - momentPeriods) * shapesPerSlice;
        for (int shape = first; shape < std::min (first + shapesPerSlice, (int) shapes.size()); ++shape)
            tabulateShape (shape);
    }
}

void ScaleScorer::smooth (int first, int last)
{
    using namespace CircularFilters;
    first = std::clamp (first, 0, bins);
    last = std::clamp (last, first, bins);
    convolve (paddedPitch.data(), padding, plainKernel.data(), (int) plainKernel.size(), smoothed.data(),
              first, last);
    convolve (paddedPitch.data(), padding, narrowKernel.data(), (int) narrowKernel.size(), narrowMatch.data(),
              first, last);
    // Resting notes are few: their histogram is mostly empty.
    convolveSparse (paddedRest.data(), padding, restNonzero.data(), numRestNonzero, restKernel.data(),
                    (int) restKernel.size(), restSmoothed.data(), first, last);
    std::copy (narrowMatch.begin() + first, narrowMatch.begin() + last, narrowMatch.begin() + bins + first);
}

void ScaleScorer::tolerate()
{
    // The best match within +-toleranceCents: where the singer put a neutral step, not where it is
    // written. A maximum rather than a wider kernel, so the template's shape (and its correlation's
    // normalisation) stays that of the narrow kernel.
    CircularFilters::windowMax (narrowMatch.data(), bins, toleranceCents, 1, wideMatch.data(),
                                maxScratch.data());
    std::copy (wideMatch.begin(), wideMatch.begin() + bins, wideMatch.begin() + bins);
    // Resting evidence is smoothed 20 cents wide: its maximum is found to within 1 % at 5-cent spacing.
    constexpr int restSpacing = 5;
    CircularFilters::windowMax (restSmoothed.data(), bins, windowCents / restSpacing, restSpacing,
                                restTolerant.data(), maxScratch.data());
}

void ScaleScorer::accumulateMoments (int period)
{
    // Running sums of the raw histogram over four periods, for the windows of the likelihood.
    // An empty bin adds exactly nothing: skipping it only shortens the chains of dependent additions.
    auto [mass, first, second] = runningSoFar;
    for (int bin = 0; bin < bins; ++bin)
    {
        const int i = period * bins + bin;
        running[(size_t) i] = {mass, first, second};
        const double h = paddedPitch[(size_t) (padding + bin)];
        if (h != 0.0)
        {
            mass += h;
            first += h * i;
            second += h * (double) i * i;
        }
    }
    runningSoFar = {mass, first, second};
}

void ScaleScorer::finishSmoothing (double restTotal)
{
    double sum = 0.0, sumSquares = 0.0;
    for (float v : smoothed)
    {
        sum += v;
        sumSquares += (double) v * v;
    }
    smoothedMean = sum / bins;
    smoothedDeviation = std::sqrt (std::max (0.0, sumSquares / bins - smoothedMean * smoothedMean));
    running[(size_t) (4 * bins)] = runningSoFar;
    totalMass = runningSoFar.mass / 4.0;
    perMass = totalMass > 0.0 ? 1.0 / totalMass : 0.0;

    // A single resting note at a bin reads restKernel's peak there: that reads as a share of 1.
    restNorm = restTotal > 0.0 ? 1.0 / (restTotal * restKernel[restKernel.size() / 2]) : 0.0;
}

void ScaleScorer::tabulateShape (int index)
{
    // Entry j: the degree's window centred at bin residue + coarseStep x j (+ bins, as the running sums
    // are indexed), which root position t = coarseStep x k reads for a degree at offset j - k.
    const auto& shape = shapes[(size_t) index];
    double* mass = shapeMass.data() + (size_t) index * shapeEntries;
    double* cost = shapeCost.data() + (size_t) index * shapeEntries;
    for (int j = shape.firstEntry; j < shape.lastEntry; ++j)
        degreeTerms (bins + shape.residue + coarseStep * j, shape.windowLow, shape.windowHigh, shape.neutral,
                     mass[j], cost[j]);
}

[[gnu::always_inline]] inline void ScaleScorer::degreeTerms (int centre, int windowLow, int windowHigh,
                                                             bool neutral, double& mass, double& cost) const
{
    const auto low = (size_t) (centre + windowLow);
    const auto high = (size_t) (centre + windowHigh + 1);
    const Running& above = running[high];
    const Running& below = running[low];
    mass = above.mass - below.mass;
    if (mass <= 0.0)
    {
        mass = cost = 0.0; // adds nothing where it is summed
        return;
    }
    const double first = above.first - below.first;
    const double second = above.second - below.second;
    // A neutral degree sits where its pitches are, within neutralFreedomCents of where it is written
    // (130-170 cents above a semitone, as singers place it; a semitone step sung a little sharp stays
    // nearer its own place); the others where written.
    const double mean = neutral ? std::clamp (first / mass, (double) centre - neutralFreedomCents,
                                              (double) centre + neutralFreedomCents)
                                : (double) centre;
    const double squares = std::max (0.0, second - 2.0 * mean * first + mean * mean * mass);
    constexpr double spread = 0.5 / (sigmaCents * sigmaCents);
    cost = spread * squares;
}

double ScaleScorer::logLikelihoodAt (const Group& g, int t) const
{
    if (totalMass <= 0.0)
        return 0.0;
    double logLikelihood = 0.0, explained = 0.0;
    for (int d = 0; d < g.numDegrees; ++d)
    {
        // Indices into the running sums: bin + bins, so t + degree + window never leaves them.
        double mass = 0.0, cost = 0.0;
        degreeTerms (t + g.degreeBins[d] + bins, g.windowLow[d], g.windowHigh[d], g.neutral[d], mass, cost);
        logLikelihood += mass * g.logDegree - cost;
        explained += mass;
    }
    logLikelihood += std::max (0.0, totalMass - explained) * logBackground;
    return logLikelihood * perMass;
}

double ScaleScorer::correlationAt (const Group& g, int t) const
{
    double dot = 0.0;
    for (int d = 0; d < g.numDegrees; ++d)
        dot += (g.tolerant[d] ? wideMatch : narrowMatch)[(size_t) (t + g.degreeBins[d])];
    const double denominator = bins * smoothedDeviation * g.templateDeviation;
    return denominator > 0.0 ? (dot - bins * smoothedMean * g.templateMean) / denominator : 0.0;
}

double ScaleScorer::scoreAt (const Group& g, int t, double& restShare, double& logLikelihood) const
{
    const auto& rest = g.tonicTolerant ? restTolerant : restSmoothed;
    const int tonic = t + g.tonicBin; // both within [0, bins)
    const auto at = (size_t) (tonic >= bins ? tonic - bins : tonic);
    restShare = rest[at] * restNorm + tonicPrior[at];
    logLikelihood = logLikelihoodAt (g, t);
    return logLikelihood + restShare;
}

bool ScaleScorer::scoreCoarse (const Group& g, Best& best) const
{
    // A coarse pass: the scores are smooth at this spacing (a degree scatters 15 cents; the fine search
    // covers the whole step around the best). The degrees' terms come from their shapes' tables, summed
    // degree by degree as logLikelihoodAt() sums them, a few positions at a time in registers.
    double logLikelihood[tabulatedPositions];
    if (totalMass <= 0.0)
        std::fill (logLikelihood, logLikelihood + coarsePositions, 0.0); // as logLikelihoodAt() says
    else
    {
        LikelihoodRows rows;
        rows.numDegrees = g.numDegrees;
        rows.logDegree = g.logDegree;
        rows.totalMass = totalMass;
        rows.logBackground = logBackground;
        rows.perMass = perMass;
        for (int d = 0; d < g.numDegrees; ++d)
        {
            const size_t entry = (size_t) g.degreeShape[d] * shapeEntries + (size_t) g.degreeOffset[d];
            rows.mass[d] = shapeMass.data() + entry;
            rows.cost[d] = shapeCost.data() + entry;
        }
#if MIRVANE_DETECT_AVX
        if (detectorHasAvx())
            sumLikelihoodsWide (rows, logLikelihood);
        else
#endif
            sumLikelihoods<DoublePair> (rows, logLikelihood);
    }

    const float* rest = (g.tonicTolerant ? restTolerant : restSmoothed).data();
    int bestK = -1;
    double bestRestShare = 0.0;
    for (int k = 0; k < coarsePositions; ++k)
    {
        const int tonic = coarseStep * k + g.tonicBin;
        const int at = tonic >= bins ? tonic - bins : tonic;
        const double restShare = rest[at] * restNorm + tonicPrior[(size_t) at];
        const double score = logLikelihood[k] + restShare;
        if (score > best.score)
        {
            best.score = score;
            bestK = k;
            bestRestShare = restShare;
        }
    }
    if (bestK >= 0)
    {
        best.rootCents = coarseStep * bestK;
        best.restShare = bestRestShare;
        best.logLikelihood = logLikelihood[bestK];
        best.correlation = correlationAt (g, coarseStep * bestK);
    }
    return bestK >= 0;
}

void ScaleScorer::refine (const Group& g, Best& best, bool scoredAtRoot) const
{
    // Every cent within a coarse step of the coarse best, then the vertex of the parabola through the
    // best position and its neighbours (reusing the scores already known).
    const int coarseT = (int) best.rootCents; // best.score is its score when scoredAtRoot
    double known[2 * coarseStep + 1];         // by t - coarseT + coarseStep
    known[coarseStep] = best.score;
    int bestOffset = 0;
    for (int offset = 1 - coarseStep; offset < coarseStep; ++offset)
    {
        if (offset == 0)
            continue;
        double restShare = 0.0, logLikelihood = 0.0;
        const double s = scoreAt (g, Detect::wrapBin (coarseT + offset), restShare, logLikelihood);
        known[offset + coarseStep] = s;
        if (s > best.score)
        {
            best.score = s;
            best.restShare = restShare;
            best.logLikelihood = logLikelihood;
            bestOffset = offset;
        }
    }
    const int bestT = Detect::wrapBin (coarseT + bestOffset);
    if (bestOffset != 0)
        best.correlation = correlationAt (g, bestT);

    auto scoreAtOffset = [&] (int offset)
    {
        if (std::abs (offset) < coarseStep && (offset != 0 || scoredAtRoot))
            return known[offset + coarseStep];
        double unused0 = 0.0, unused1 = 0.0;
        return scoreAt (g, Detect::wrapBin (coarseT + offset), unused0, unused1);
    };
    const double before = scoreAtOffset (bestOffset - 1);
    const double after = scoreAtOffset (bestOffset + 1);
    const double shift = ParabolicPeak::maximum (before, best.score, after, 0.0).offset;
    best.rootCents = std::fmod (bestT + shift + bins, (double) bins);
}

ScaleScorer::Best ScaleScorer::scoreGroup (int index) const
{
    const Group& g = groups[(size_t) index];
    Best best;
    const bool found = scoreCoarse (g, best);
    refine (g, best, found);
    return best;
}
