#include "engine/PsolaShifter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kNumDegrees = 24;

// The nearest allowed degree to a pitch, as found by the shared search.
struct Nearest
{
    int degree = -1;    ///< -1 when the search ended early
    double cents = 0.0; ///< the pitch in cents above the tonic, any sign
};

Nearest nearestDegree (const bool* degreeOn, const double* degreeCents, double tonicHz, double hz)
{
    Nearest result;
    if (hz <= 0.0 || tonicHz <= 0.0)
        return result;

    result.cents = 1200.0 * std::log2 (hz / tonicHz);
    const double withinOctave = result.cents - 1200.0 * std::floor (result.cents / 1200.0);

    double bestDist = 0.0;
    for (int i = 0; i < kNumDegrees; ++i)
    {
        if (!degreeOn[i])
            continue;
        double dist = std::abs (withinOctave - degreeCents[i]);
        if (dist > 1200.0)
            dist -= 1200.0; // only with offsets: a degree below the tonic or at the octave
        if (dist > 600.0)
            dist = 1200.0 - dist; // around the octave circle
        if (result.degree < 0 || dist < bestDist)
        {
            result.degree = i;
            bestDist = dist;
        }
    }
    return result;
}

// The instance of a degree at degreeCents cents nearest to a pitch of c cents above the tonic, in cents.
double degreeInstance (double degreeCents, double c)
{
    return 1200.0 * std::round ((c - degreeCents) / 1200.0) + degreeCents;
}
} // namespace

void PsolaShifter::setScale (const bool* degrees, const bool* bypass, double tonic)
{
    setScale (degrees, bypass, tonic, nullptr);
}

void PsolaShifter::setScale (const bool* degrees, const bool* bypass, double tonic, const float* offsetCents)
{
    static const float allZero[kNumDegrees] = {};
    const float* given = offsetCents != nullptr ? offsetCents : allZero;

    // Called every block: the pitches are worked out again only when the offsets' bits changed.
    bool pitchesMoved = false;
    if (std::memcmp (given, givenOffsetCents, sizeof givenOffsetCents) != 0)
    {
        for (int i = 0; i < kNumDegrees; ++i)
        {
            // 50 i + 0.0 is exactly 50 i: with all offsets 0 the pitches are the grid's, bit for bit.
            double offset = (double) given[i];
            offset = offset > 50.0 ? 50.0 : (offset < -50.0 ? -50.0 : offset);
            if (offset != offset)
                offset = 0.0;
            const double cents = 50.0 * i + offset;
            pitchesMoved = pitchesMoved || cents != degreeCents[i];
            degreeCents[i] = cents;
        }
        std::memcpy (givenOffsetCents, given, sizeof givenOffsetCents);
    }

    std::uint32_t key = 0;
    for (int i = 0; i < kNumDegrees; ++i)
    {
        degreeOn[i] = degrees[i];
        degreeBypass[i] = bypass[i];
        if (degrees[i])
            key |= 1u << i;
    }

    if (pitchesMoved || key != scaleKey || std::abs (tonic - tonicHz) > 1e-9 * tonic)
        lastDegree = -1;

    scaleKey = key;
    tonicHz = tonic;
    scaleSet = true;
}

double PsolaShifter::snapTarget (double hz) const
{
    const auto nearest = nearestDegree (degreeOn, degreeCents, tonicHz, hz);
    if (nearest.degree < 0 || degreeBypass[nearest.degree])
        return hz;
    return tonicHz * std::exp2 (degreeInstance (degreeCents[nearest.degree], nearest.cents) / 1200.0);
}

double PsolaShifter::heldTarget (double hz)
{
    const auto nearest = nearestDegree (degreeOn, degreeCents, tonicHz, hz);
    if (nearest.degree < 0)
        return hz;

    const double c = nearest.cents;
    int e = nearest.degree;
    if (lastDegree >= 0 && lastDegree != e && degreeOn[lastDegree])
    {
        const double held = std::abs (c - degreeInstance (degreeCents[lastDegree], c));
        const double fresh = std::abs (c - degreeInstance (degreeCents[e], c));
        if (held <= fresh + 10.0)
            e = lastDegree;
    }

    lastDegree = e;
    if (degreeBypass[e])
        return hz;
    return tonicHz * std::exp2 (degreeInstance (degreeCents[e], c) / 1200.0);
}

void PsolaShifter::updateTarget()
{
    if (tracker.outputValid)
    {
        period = tracker.outputPeriod;
        if (period < minPeriod)
            period = minPeriod;
        else if (period > maxPeriod)
            period = maxPeriod;

        detectedHz = sampleRate / period;
        confidence = tracker.confidence;

        const double target = heldTarget (detectedHz);
        targetRatio = std::exp2 (amount * std::log2 (target / detectedHz));
        if (targetRatio < 0.6)
            targetRatio = 0.6;
        else if (targetRatio > 1.6)
            targetRatio = 1.6;

        voiced = true;
        unvoicedSamples = 0;
        return;
    }

    if (unvoicedSamples <= 268435455)
        unvoicedSamples += hop;
    if (unvoicedSamples > releaseSamples)
    {
        targetRatio = 1.0;
        voiced = false;
        detectedHz = 0.0;
        confidence = tracker.confidence;
    }
    if (unvoicedSamples > forgetSamples)
        lastDegree = -1;
}
