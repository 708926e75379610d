#include "ScaleScorer.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double plainSigmaCents = 6.0;   // the histogram's own smoothing
constexpr double narrowSigmaCents = 12.0; // a semitone-grid degree
constexpr int toleranceCents = 25;        // a neutral degree matches the sung pitch best placed this near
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

int wrapBin (long long b)
{
    const long long m = b % ScaleScorer::bins;
    return (int) (m < 0 ? m + ScaleScorer::bins : m);
}
} // namespace

void ScaleScorer::prepare (const Detect::ScaleEntry* entries, int numEntries)
{
    plainKernel = gaussian (plainSigmaCents, 0.0);
    const auto narrow = gaussian (narrowSigmaCents, 0.0);
    narrowKernel = convolveKernels (plainKernel, narrow);
    restKernel = gaussian (restSigmaCents, 0.0);
    smoothed.assign (bins, 0.0f);
    narrowMatch.assign (2 * bins, 0.0f);
    wideMatch.assign (2 * bins, 0.0f);
    restSmoothed.assign (bins, 0.0f);
    restTolerant.assign (bins, 0.0f);
    padding = (int) std::max ({narrowKernel.size(), restKernel.size(), plainKernel.size()}) / 2;
    paddedPitch.assign ((size_t) (bins + 2 * padding), 0.0f);
    paddedRest.assign ((size_t) (bins + 2 * padding), 0.0f);
    running.assign ((size_t) (4 * bins + 1), Running{0.0, 0.0, 0.0});
    logBackground = std::log (backgroundShare / bins);

    groups.clear();
    groups.reserve ((size_t) Detect::maxEntries);
    for (int e = 0; e < std::min (numEntries, Detect::maxEntries); ++e)
    {
        Group g;
        g.entries[g.numEntries++] = e;
        const auto& entry = entries[e];
        for (int d = 0; d < std::min (entry.numDegrees, Detect::maxDegrees); ++d)
        {
            const int bin = wrapBin (std::llround (entry.cents[d]));
            if (std::find (g.degreeBins, g.degreeBins + g.numDegrees, bin) != g.degreeBins + g.numDegrees)
                continue;
            g.degreeBins[g.numDegrees] = bin;
            g.neutral[g.numDegrees] = bin % 100 != 0;
            ++g.numDegrees;
            g.stepEnabled[wrapBin (std::llround (bin / 50.0) * 50) / 50] = true;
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
        g.tonicBin = wrapBin (std::llround (g.tonicCents));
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
                shape[(size_t) wrapBin (g.degreeBins[d] + i)] += k[(size_t) (i + radius)];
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
        groups.push_back (g);
    }
}

void ScaleScorer::convolveInto (const float* padded, int padding, const std::vector<float>& kernel,
                                float* dest, int first, int last)
{
    // padded[padding + b] is bin b, with the circle continued on both sides: no wrapping per tap.
    // Kernels are symmetric; four running sums shorten the chain of dependent additions.
    const int taps = (int) kernel.size();
    const int radius = taps / 2;
    const float* k = kernel.data();
    for (int b = first; b < last; ++b)
    {
        const float* x = padded + padding + b - radius;
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        int i = 0;
        for (; i + 4 <= taps; i += 4)
            for (int lane = 0; lane < 4; ++lane)
                acc[lane] += (double) x[i + lane] * k[i + lane];
        for (; i < taps; ++i)
            acc[0] += (double) x[i] * k[i];
        dest[b] = (float) ((acc[0] + acc[1]) + (acc[2] + acc[3]));
    }
}

void ScaleScorer::load (const float* pitchMass, const float* restMass)
{
    for (int i = 0; i < bins + 2 * padding; ++i)
    {
        const int b = wrapBin (i - padding);
        paddedPitch[(size_t) i] = pitchMass[b];
        paddedRest[(size_t) i] = restMass[b];
    }
}

void ScaleScorer::smooth (int first, int last)
{
    first = std::clamp (first, 0, bins);
    last = std::clamp (last, first, bins);
    convolveInto (paddedPitch.data(), padding, plainKernel, smoothed.data(), first, last);
    convolveInto (paddedPitch.data(), padding, narrowKernel, narrowMatch.data(), first, last);
    convolveInto (paddedRest.data(), padding, restKernel, restSmoothed.data(), first, last);
    std::copy (narrowMatch.begin() + first, narrowMatch.begin() + last, narrowMatch.begin() + bins + first);
}

void ScaleScorer::tolerate (int first, int last)
{
    // The best match within +-toleranceCents: where the singer put a neutral step, not where it is
    // written. A maximum rather than a wider kernel, so the template's shape (and its correlation's
    // normalisation) stays that of the narrow kernel.
    first = std::clamp (first, 0, bins);
    last = std::clamp (last, first, bins);
    for (int b = first; b < last; ++b)
    {
        float best = 0.0f;
        for (int i = -toleranceCents; i <= toleranceCents; ++i)
            best = std::max (best, narrowMatch[(size_t) (b + i < 0 ? b + i + bins : b + i)]); // two periods
        wideMatch[(size_t) b] = best;
        wideMatch[(size_t) (b + bins)] = best;
        // Resting evidence is smoothed 20 cents wide: its maximum is found to within 1 % at 5-cent spacing.
        float rest = 0.0f;
        for (int i = -windowCents; i <= windowCents; i += 5)
        {
            const int j = b + i < 0 ? b + i + bins : (b + i >= bins ? b + i - bins : b + i);
            rest = std::max (rest, restSmoothed[(size_t) j]);
        }
        restTolerant[(size_t) b] = rest;
    }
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
    // Running sums of the raw histogram over four periods, for the windows of the likelihood.
    double mass = 0.0, first = 0.0, second = 0.0;
    for (int i = 0; i < 4 * bins; ++i)
    {
        running[(size_t) i] = {mass, first, second};
        const double h = paddedPitch[(size_t) (padding + (i < bins       ? i
                                                          : i < 2 * bins ? i - bins
                                                          : i < 3 * bins ? i - 2 * bins
                                                                         : i - 3 * bins))];
        mass += h;
        first += h * i;
        second += h * (double) i * i;
    }
    running[(size_t) (4 * bins)] = {mass, first, second};
    totalMass = mass / 4.0;
    perMass = totalMass > 0.0 ? 1.0 / totalMass : 0.0;

    // A single resting note at a bin reads restKernel's peak there: that reads as a share of 1.
    restNorm = restTotal > 0.0 ? 1.0 / (restTotal * restKernel[restKernel.size() / 2]) : 0.0;
}

double ScaleScorer::logLikelihoodAt (const Group& g, int t) const
{
    if (totalMass <= 0.0)
        return 0.0;
    const double spread = 0.5 / (sigmaCents * sigmaCents);
    double logLikelihood = 0.0, explained = 0.0;
    for (int d = 0; d < g.numDegrees; ++d)
    {
        // Indices into the running sums: bin + bins, so t + degree + window never leaves them.
        const int centre = t + g.degreeBins[d] + bins;
        const auto low = (size_t) (centre + g.windowLow[d]);
        const auto high = (size_t) (centre + g.windowHigh[d] + 1);
        const Running& above = running[high];
        const Running& below = running[low];
        const double mass = above.mass - below.mass;
        if (mass <= 0.0)
            continue;
        const double first = above.first - below.first;
        const double second = above.second - below.second;
        // A neutral degree sits where its pitches are (within its window); the others where written.
        const double mean =
            g.neutral[d] ? std::clamp (first / mass, (double) low, (double) high - 1.0) : (double) centre;
        const double squares = std::max (0.0, second - 2.0 * mean * first + mean * mean * mass);
        logLikelihood += mass * g.logDegree - spread * squares;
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
    restShare = std::min (1.0, rest[(size_t) (tonic >= bins ? tonic - bins : tonic)] * restNorm);
    logLikelihood = logLikelihoodAt (g, t);
    return logLikelihood + restWeight * restShare;
}

void ScaleScorer::scorePositions (int index, int first, int last, Best& best) const
{
    // A coarse pass: the scores are smooth at this spacing (a degree scatters 15 cents; the fine search
    // covers the whole step around the best).
    const Group& g = groups[(size_t) index];
    first = std::max (0, first);
    first += (coarseStep - first % coarseStep) % coarseStep;
    for (int t = first; t < std::min (bins, last); t += coarseStep)
        consider (g, t, best);
}

void ScaleScorer::refinePosition (int index, Best& best) const
{
    const Group& g = groups[(size_t) index];
    const int coarseT = (int) best.rootCents;
    for (int t = coarseT - coarseStep + 1; t < coarseT + coarseStep; ++t)
        if (t != coarseT)
            consider (g, wrapBin (t), best);

    // Continuous position: the vertex of the parabola through the best position and its neighbours.
    const int bestT = (int) best.rootCents;
    double unused0 = 0.0, unused1 = 0.0;
    const double before = scoreAt (g, wrapBin (bestT - 1), unused0, unused1);
    const double after = scoreAt (g, wrapBin (bestT + 1), unused0, unused1);
    const double curvature = before - 2.0 * best.score + after;
    const double shift = curvature < 0.0 ? std::clamp (0.5 * (before - after) / curvature, -0.5, 0.5) : 0.0;
    best.rootCents = std::fmod (bestT + shift + bins, (double) bins);
}

void ScaleScorer::consider (const Group& g, int t, Best& best) const
{
    double restShare = 0.0, logLikelihood = 0.0;
    const double s = scoreAt (g, t, restShare, logLikelihood);
    if (s > best.score)
    {
        best.score = s;
        best.correlation = correlationAt (g, t);
        best.restShare = restShare;
        best.logLikelihood = logLikelihood;
        best.rootCents = t;
    }
}

ScaleScorer::Best ScaleScorer::scoreGroup (int index) const
{
    Best best;
    scorePositions (index, 0, bins, best);
    refinePosition (index, best);
    return best;
}
