#include "engine/scale/StepScale.h"

#include <cmath>
#include <cstring>

double StepScale::stepCents (int step, float offsetCents) noexcept
{
    // 50 k + 0.0 is exactly 50 k: with all offsets 0 the pitches are the grid's, bit for bit.
    double offset = (double) offsetCents;
    offset = offset > 50.0 ? 50.0 : (offset < -50.0 ? -50.0 : offset);
    if (offset != offset)
        offset = 0.0;
    return 50.0 * step + offset;
}

bool StepScale::set (const bool* onNow, const bool* bypassNow, double tonicHz,
                     const float* offsetCents) noexcept
{
    static const float allZero[numSteps] = {};
    const float* given = offsetCents != nullptr ? offsetCents : allZero;

    // Called every block: the pitches are worked out again only when the offsets' bits changed.
    bool pitchesMoved = false;
    if (std::memcmp (given, givenOffsets, sizeof givenOffsets) != 0)
    {
        for (int i = 0; i < numSteps; ++i)
        {
            const double c = stepCents (i, given[i]);
            pitchesMoved = pitchesMoved || c != cents[i];
            cents[i] = c;
        }
        std::memcpy (givenOffsets, given, sizeof givenOffsets);
    }

    std::uint32_t key = 0;
    for (int i = 0; i < numSteps; ++i)
    {
        on[i] = onNow[i];
        bypass[i] = bypassNow[i];
        if (onNow[i])
            key |= 1u << i;
    }

    const bool forgetHeld = pitchesMoved || key != onBits || std::abs (tonicHz - tonic) > 1e-9 * tonicHz;
    onBits = key;
    tonic = tonicHz;
    everSet = true;
    return forgetHeld;
}

StepScale::Nearest StepScale::nearest (double hz) const noexcept
{
    Nearest result;
    if (hz <= 0.0 || tonic <= 0.0)
        return result;

    result.cents = 1200.0 * std::log2 (hz / tonic);
    const double withinOctave = result.cents - 1200.0 * std::floor (result.cents / 1200.0);

    double bestDist = 0.0;
    for (int i = 0; i < numSteps; ++i)
    {
        if (!on[i])
            continue;
        double dist = std::abs (withinOctave - cents[i]);
        if (dist > 1200.0)
            dist -= 1200.0; // only with offsets: a step below the tonic or at the octave
        if (dist > 600.0)
            dist = 1200.0 - dist; // around the octave circle
        if (result.step < 0 || dist < bestDist)
        {
            result.step = i;
            bestDist = dist;
        }
    }
    return result;
}

namespace
{
// The instance of a step at stepCents cents nearest to a pitch of c cents above the tonic, in cents.
double instanceCents (double stepCents, double c)
{
    return 1200.0 * std::round ((c - stepCents) / 1200.0) + stepCents;
}
} // namespace

double StepScale::instanceHz (int step, double c) const noexcept
{
    return tonic * std::exp2 (instanceCents (cents[step], c) / 1200.0);
}

double StepScale::snap (double hz) const noexcept
{
    const auto n = nearest (hz);
    if (n.step < 0 || bypass[n.step])
        return hz;
    return instanceHz (n.step, n.cents);
}

double StepScale::hold (double hz, int& heldStep) const noexcept
{
    const auto n = nearest (hz);
    if (n.step < 0)
        return hz;

    const double c = n.cents;
    int e = n.step;
    if (heldStep >= 0 && heldStep != e && on[heldStep])
    {
        const double held = std::abs (c - instanceCents (cents[heldStep], c));
        const double fresh = std::abs (c - instanceCents (cents[e], c));
        if (held <= fresh + holdMarginCents)
            e = heldStep;
    }

    heldStep = e;
    if (bypass[e])
        return hz;
    return instanceHz (e, c);
}
