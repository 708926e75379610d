/*
 * Keeps the resampling read head within a band around its ideal position by jumping it whole
 * periods at a time. When drift leaves the band, maybeSplice asks bestJump for the lag near a
 * multiple of the period whose history segment best matches the one at the head, using normalised
 * cross-correlation over the history ring. It then arms a crossfade from the old position and
 * moves the head. A cooldown spaces out retries after poor matches, and drift past the hard limits
 * overrides both the cooldown and the match check.
 */
#include "engine/PsolaShifter.h"

#include "engine/peaks/ParabolicPeak.h"

#include <algorithm>
#include <cmath>

void PsolaShifter::maybeSplice (double ideal)
{
    const auto limits = spliceLimits();
    const double p = limits.period;
    const double upper = limits.upper, lower = limits.lower;
    const double drift = readPos - ideal;

    if (drift >= lower && drift <= upper)
    {
        // Back inside the band, so any pending cooldown is dropped.
        spliceCooldown = 0;
        return;
    }

    // A head ahead of the band jumps back and one behind jumps forward; excess is how far outside
    // the band it sits.
    const int direction = drift > upper ? -1 : 1;
    const double excess = drift > upper ? drift - upper : lower - drift;
    const bool urgent = drift > limits.upperHard || drift < limits.lowerHard;

    if (!urgent && spliceCooldown > 0)
    {
        spliceCooldown -= 1;
        return;
    }

    // Whole periods of excess; the search asks for k + 1, e.g. an excess of 1.3 periods gives k =
    // 1 and a jump of about two periods.
    const double k = std::floor (excess / p);
    double correlation, match, level;
    double jump = bestJump (readPos, p, k + 1.0, direction, correlation, match, level);

    // A poorly matching one-period jump gives way to a two-period jump only if that correlates
    // clearly better.
    if (k == 0.0 && correlation < 0.75)
    {
        double correlation2, match2, level2;
        const double jump2 = bestJump (readPos, p, 2.0, direction, correlation2, match2, level2);
        if (correlation2 - correlation > 0.12)
        {
            jump = jump2;
            correlation = correlation2;
            match = match2;
            level = level2;
        }
    }

    // A weak match on audible input is declined and retried later, waiting four times longer when
    // unvoiced; urgent drift or near-silent input splices anyway.
    if (!urgent && level >= 0.0015 && match < 0.8)
    {
        spliceCooldown = voiced ? spliceRetry : 4 * spliceRetry;
        return;
    }

    // The fade starts from the pre-jump position and lasts at least 16 samples.
    fadePos = readPos;
    fadeLength = fadeLeft = std::max (16, (int) limits.fade);
    fadeCorrelation = std::clamp (correlation, 0.0, 1.0);
    readPos += direction * jump;
    spliceCooldown = 0;
}

double PsolaShifter::bestJump (double pos, double p, double n, int direction, double& correlation,
                               double& match, double& level) const
{
    const float* const hist = history.data();
    // Indices are masked to the 65536-sample ring, so negative or large positions wrap.
    const auto x = [hist] (std::int64_t index) { return (double) hist[index & 0xFFFF]; };

    const std::int64_t centre = std::llround (pos);
    const long nominal = std::lround (n * p);
    // The search reaches 15% of a period either side, plus 2 samples per extra period, bounded to
    // 3..400 search steps; e.g. p = 200, n = 1 gives 30.
    const int range = (int) std::clamp (0.15 * p + 2.0 * (n - 1.0), 3.0, 400.0 * searchStep);
    long jmin = nominal - range;
    if (jmin < 3)
        jmin = 2;
    const long jmax = std::max (nominal + range, jmin);

    // At least 5 ms and 1.5 periods, bounded to 48..640 search steps.
    const int window = (int) std::clamp (std::max (0.005 * sampleRate, 1.5 * p), 48.0, 640.0 * searchStep);

    // Keep the compared segments clear of the newest samples: end the window before them when
    // the read head is close, otherwise centre it on the head.
    std::int64_t room = written - 10 - centre;
    // A forward jump compares samples jmax further on, so its room shrinks by that much.
    if (direction > 0)
        room -= jmax;
    const std::int64_t end = std::clamp<std::int64_t> (room, 0, window / 2);
    const std::int64_t start = end - window;
    // Long windows take every other step to halve the cost.
    const int stride = window > 256 * searchStep ? 2 * searchStep : searchStep;

    double refEnergy = 0.0;
    int numOffsets = 0;
    for (std::int64_t o = start; o < end; o += stride)
    {
        const double v = x (centre + o);
        refEnergy += v * v;
        ++numOffsets;
    }

    const auto evaluate = [&] (long j, double& candEnergy)
    {
        const std::int64_t shifted = centre + direction * (std::int64_t) j;
        double cross = 0.0, energy = 0.0;
        for (std::int64_t o = start; o < end; o += stride)
        {
            const double c = x (shifted + o);
            cross += x (centre + o) * c;
            energy += c * c;
        }
        candEnergy = energy;
        // Normalised cross-correlation in [-1, 1]; the 1e-12 keeps a silent segment from dividing
        // by zero.
        return cross / (std::sqrt (refEnergy * energy) + 1e-12);
    };

    // Only a strictly better candidate replaces the best, so ties keep the earlier (or coarse) winner.
    double best = -2.0, bestEnergy = 0.0;
    long bestJ = jmin;
    auto consider = [&] (long j)
    {
        double energy;
        const double ncc = evaluate (j, energy);
        if (ncc > best)
        {
            best = ncc;
            bestJ = j;
            bestEnergy = energy;
        }
    };

    for (long j = jmin; j <= jmax; j += searchStep)
        consider (j);

    // The coarse pass stepped by searchStep; this checks every lag within one step of its winner.
    if (searchStep > 1)
    {
        const long coarse = bestJ;
        const long from = std::max (jmin, coarse - searchStep + 1);
        const long to = std::min (jmax, coarse + searchStep - 1);
        for (long j = from; j <= to; ++j)
            if (j != coarse)
                consider (j);
    }

    double jump = (double) bestJ;
    // A fractional jump is interpolated only for a peak with neighbours inside the range.
    if (jmin < bestJ && bestJ < jmax)
    {
        double unused;
        const double below = evaluate (bestJ - 1, unused);
        const double above = evaluate (bestJ + 1, unused);
        jump = bestJ + ParabolicPeak::maximum (below, best, above, 1e-12).offset;
    }

    correlation = best;
    // match is 1 only for correlated segments of equal energy and falls as the energies differ;
    // level is the RMS of the louder segment.
    match = 2.0 * best * std::sqrt (refEnergy * bestEnergy) / (refEnergy + bestEnergy + 1e-20);
    level = std::sqrt (std::max (refEnergy, bestEnergy) / std::max (numOffsets, 1));
    return jump;
}
