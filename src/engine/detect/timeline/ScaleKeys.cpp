#include "engine/detect/timeline/ScaleKeys.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
constexpr std::uint32_t allSteps = (1u << Detect::numSteps) - 1u;

double gaussianPerCent (double distance, double sigma)
{
    return std::exp (-0.5 * distance * distance / (sigma * sigma)) / (sigma * std::sqrt (2.0 * M_PI));
}
} // namespace

int ScaleKeys::degreesIn (std::uint32_t mask)
{
    int n = 0;
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

std::uint32_t ScaleKeys::rotate (std::uint32_t mask, int r)
{
    r = ((r % Detect::numSteps) + Detect::numSteps) % Detect::numSteps;
    if (r == 0)
        return mask & allSteps;
    return ((mask << r) | (mask >> (Detect::numSteps - r))) & allSteps;
}

void ScaleKeys::prepare (const Detect::ScaleEntry* entries, int numEntries)
{
    // Entries with the same steps and tonic are one group, as in the detector.
    struct Group
    {
        std::uint32_t mask = 0;
        int tonicStep = 0;
        double tonicCents = 0.0;
        std::vector<int> entries;
    };
    std::vector<Group> groups;
    for (int e = 0; e < numEntries; ++e)
    {
        std::uint32_t mask = 0;
        for (int d = 0; d < entries[e].numDegrees; ++d)
            mask |= 1u << Detect::wrapBin (std::llround (entries[e].cents[d] / 50.0) * 50) / 50;
        const int tonicStep = Detect::wrapBin (std::llround (entries[e].tonicCents / 50.0) * 50) / 50;
        auto same =
            std::find_if (groups.begin(), groups.end(),
                          [&] (const Group& g) { return g.mask == mask && g.tonicStep == tonicStep; });
        if (same == groups.end())
            groups.push_back ({mask, tonicStep, entries[e].tonicCents, {e}});
        else if ((int) same->entries.size() < Detect::maxNamesPerCandidate)
            same->entries.push_back (e);
    }

    std::map<std::uint32_t, std::vector<Place>> byMask;
    for (const auto& g : groups)
        for (int r = 0; r < Detect::numSteps; ++r)
        {
            Place p;
            for (int e : g.entries)
                p.entries[p.numEntries++] = e;
            p.steps = g.mask;
            p.rotation = r;
            p.tonicStep = g.tonicStep;
            p.tonicCents = g.tonicCents;
            byMask[rotate (g.mask, r)].push_back (p);
        }

    masks.clear();
    places.clear();
    placeBegin.clear();
    placeEnd.clear();
    for (const auto& [mask, ps] : byMask)
    {
        if (mask == 0)
            continue;
        masks.push_back (mask);
        placeBegin.push_back ((int) places.size());
        places.insert (places.end(), ps.begin(), ps.end());
        placeEnd.push_back ((int) places.size());
    }

    // A degree's scatter seen from each bin, tabulated once for the semitone and the quarter-tone steps:
    // bin b lies 5 (b - 5s) + 0.5 bins' worth of cents from step s, so every key reads the same two
    // tables (the thousand keys' Gaussians were most of a timeline's cost).
    static_assert (bins * binCents == 1200.0 && 50.0 / binCents == 5.0);
    double scatter[2][bins];
    for (int d = 0; d < bins; ++d)
    {
        const double apart = std::remainder ((d + 0.5) * binCents, 1200.0);
        scatter[0][d] = gaussianPerCent (apart, semitoneSigmaCents);
        scatter[1][d] = gaussianPerCent (apart, neutralSigmaCents);
    }
    densities.assign ((size_t) masks.size() * bins, 0.0f);
    for (size_t k = 0; k < masks.size(); ++k)
    {
        const double perDegree = (1.0 - backgroundShare) / degreesIn (masks[k]);
        for (int b = 0; b < bins; ++b)
        {
            double density = backgroundShare / 1200.0;
            for (int s = 0; s < Detect::numSteps; ++s)
                if (((masks[k] >> s) & 1u) != 0)
                    density += perDegree * scatter[s % 2][(b - 5 * s + 5 * Detect::numSteps) % bins];
            densities[k * bins + (size_t) b] = (float) std::log (density * binCents);
        }
    }
}

void ScaleKeys::gather (const float* pitchClass, double gridCents, float* binned)
{
    std::fill (binned, binned + bins, 0.0f);
    const double shift = gridCents - std::floor (gridCents); // the bins' 1-cent phase
    const auto whole = (long long) std::floor (gridCents);
    for (int c = 0; c < 1200; ++c)
    {
        const float w = pitchClass[c];
        if (w == 0.0f)
            continue;
        // Bin c holds [c, c + 1): its middle lies c + 0.5 - gridCents above the grid.
        const double above = (double) Detect::wrapBin (c - whole) + 0.5 - shift;
        const int b = (int) std::floor ((above < 0.0 ? above + 1200.0 : above) / binCents) % bins;
        binned[b] += w;
    }
}

void ScaleKeys::massOnSteps (const float* binned, float* perStep)
{
    // Bin b holds [10b, 10b + 10) cents above the grid: a step's 50-cent window takes four bins whole
    // and half of each bin at its edges.
    static_assert (bins * binCents == 1200.0 && 50.0 / binCents == 5.0);
    for (int q = 0; q < Detect::numSteps; ++q)
    {
        float m = 0.5f * (binned[(5 * q - 3 + bins) % bins] + binned[(5 * q + 2) % bins]);
        for (int d = -2; d <= 1; ++d)
            m += binned[(5 * q + d + bins) % bins];
        perStep[q] = m;
    }
}

std::uint32_t ScaleKeys::stepsHolding (const float* perStep, double share)
{
    double total = 0.0;
    for (int q = 0; q < Detect::numSteps; ++q)
        total += perStep[q];
    std::uint32_t held = 0;
    for (int q = 0; q < Detect::numSteps; ++q)
        if (total > 0.0 && perStep[q] >= share * total)
            held |= 1u << q;
    return held;
}

double ScaleKeys::logLikelihood (int key, const float* binned) const
{
    const float* density = logDensity (key);
    double sum = 0.0;
    for (int b = 0; b < bins; ++b)
        sum += (double) binned[b] * density[b];
    return sum;
}

int ScaleKeys::keyOf (std::uint32_t absoluteMask) const
{
    const auto it = std::lower_bound (masks.begin(), masks.end(), absoluteMask);
    return it != masks.end() && *it == absoluteMask ? (int) (it - masks.begin()) : -1;
}

Detect::Candidate ScaleKeys::candidate (const Place& place, double gridCents)
{
    Detect::Candidate c;
    c.numEntries = place.numEntries;
    std::copy (place.entries, place.entries + place.numEntries, c.entries);
    // The root lies rotation quarter tones above C on the grid; as the detector states it, a semitone
    // root and the A4 that moves it there (a quarter-tone root is a semitone one with A4 a quarter tone off).
    const double rootCents = 50.0 * place.rotation + gridCents;
    const double semitone = std::round (rootCents / 100.0);
    c.root = (((int) semitone % 12) + 12) % 12;
    c.tuningHz = 440.0 * std::exp2 ((rootCents - 100.0 * semitone) / 1200.0);
    for (int k = 0; k < Detect::numSteps; ++k)
        c.stepEnabled[k] = ((place.steps >> k) & 1u) != 0;
    c.tonicCents = std::fmod (std::fmod (rootCents + place.tonicCents, 1200.0) + 1200.0, 1200.0);
    return c;
}
