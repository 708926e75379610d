// The period tracker's rule against sub-harmonic errors in noise and breath. It reads only what the
// analysis has already computed (the refined candidates and the depths of their dips), and changes nothing
// where no whole fraction of a period scores nearly as well as the period, as on a clean steady tone.
#include "engine/PeriodTracker.h"

#include <algorithm>
#include <cmath>

namespace
{
// Noise lifts every dip of the difference function by about the same amount, and pink noise or aspiration
// favour long lags: slow noise keeps the difference small at short lags, so the cumulative normalisation
// divides the short lags by a smaller mean than the long ones. A voice period T then scores about as well
// as 2T, 3T, ..., sometimes a little worse, and the old margins let the multiple win.

// A candidate counts as a whole fraction of a longer period within this relative distance.
constexpr double fractionTolerance = 0.03;

// "Nearly as good": a fraction's dip and score may be up to twice the longer period's, plus a margin.
// A real low voice fails this by far: at half its period, say, its score is twice the share of its odd
// harmonics in the energy.
struct Closeness
{
    double depthRatio, depthMargin, scoreRatio, scoreMargin;
};
constexpr Closeness nearlyAsGood{2.0, 0.05, 2.0, 0.03};
// Continuity holds on to a period for a few analyses while a shorter one grows: it only gives way to a
// whole fraction that is closer still, so that a voice that really leaps an octave up is followed no
// sooner than before.
constexpr Closeness closeEnoughToStopHolding{2.0, 0.02, 1.5, 0.01};

// Breath: aspiration is noise shaped by the formants of the vocal tract, so its correlation swings with the
// formant's period as it dies away. Over a voice's period it can be strongly negative and over two periods
// positive (with a first formant near 1.5 times the voice's pitch), so that twice the period scores better
// than the period by more than a factor of two (measured: 0.07 against 0.17 at 470 Hz, aspiration 10 dB
// below the voice), and the coarse search may not even list the period. What noise adds to a score is
// bounded, though (over a whole analysis window it stayed within 0.33, 99 % within 0.17), while a real
// period's half is worse than the period by twice the share of the odd harmonics in the voice, the
// fundamental among them: 0.35 at the least, 1 and more as a rule, for a sung voice in breath or noise. So
// a whole fraction worse by less than this margin is the voice's period.
constexpr double breathMargin = 0.25;
// Only where the best score shows noise or breath: a clean voice's odd harmonics may fade (a voice going
// over into its octave, say), and continuity decides there as before.
constexpr double noiseFloor = 0.01;
// A refined candidate in noise may lie a little off the true fraction (84 cents at a half).
constexpr double breathFractionTolerance = 0.05;
// A multiple that repeats better than the period by more than this is a better measure of it (on a clean
// tone they differ by less than 0.01).
constexpr double clearlyBetter = 0.03;

// Noise shifts the dip of a period by about as many samples at a multiple of the period as at the period
// itself (the same window, the same noise), so a period measured over k periods is more precise. In breath
// 10 dB below the voice a period alone was 6 cents off (RMS, normal latency), 4 over three periods and 3 over
// five, and for tens of milliseconds at a time 30 cents off, which moved whole short notes. The lag stays
// within the window's length (a measure over k periods is (k - 1) / 2 periods older). Only where
// the score shows noise: a clean voice measures its period well enough over one, and its vibrato and glides
// move over a longer lag.
constexpr double noisyScore = 0.03;
// A multiple repeats about as well as the period in noise; a voice that moves (a glide, an onset) repeats
// worse the longer the lag, and is measured over the periods that still repeat: those that score at most half
// as much again as the period. (Allowing more, the clean sung voice's glides were measured over multiples
// too; allowing 0.1 more, breath's worst note came out at 2.5 cents instead of 8.)
constexpr double multipleScoreRatio = 1.5;
// The multiple agrees with the period within what noise can move it (34 cents).
constexpr double multipleAgreement = 0.02;
constexpr int longestMultiple = 5;
// The voice sounds over the whole lag about as loud as in the window (within 10 %): at an onset the lag
// reaches back into silence, and a steady tone's first analyses are then left as they were.
constexpr double levelAgreement = 0.1;

bool withinBreathMargin (double fractionDepth, double fractionScore, double depth, double score)
{
    return score >= noiseFloor && fractionDepth <= depth + breathMargin &&
           fractionScore <= score + breathMargin;
}

/** How far `ratio` is from a whole multiple (2 .. maxMultiple): the relative distance, or 1 when it is none.
 */
double offWholeMultiple (double ratio, double maxMultiple)
{
    const double multiple = std::round (ratio);
    return multiple >= 2.0 && multiple <= maxMultiple ? std::abs (ratio / multiple - 1.0) : 1.0;
}
} // namespace

int PeriodTracker::shortestWholeFraction (const Candidate* candidates, int chosen, bool held) const
{
    const Candidate& longer = candidates[chosen];
    for (int k = 0; k < chosen; ++k)
    {
        const Candidate& c = candidates[k];
        const double ratio = longer.period / c.period;
        const double off = offWholeMultiple (ratio, 1.0e9);
        if (off <= breathFractionTolerance &&
            withinBreathMargin (c.depth, c.score, longer.depth, longer.score))
            return k;
        if (off > fractionTolerance)
            continue;
        const Closeness& limit = held && std::round (ratio) == 2.0 ? closeEnoughToStopHolding : nearlyAsGood;
        if (c.depth <= limit.depthRatio * longer.depth + limit.depthMargin &&
            c.score <= limit.scoreRatio * longer.score + limit.scoreMargin)
            return k;
    }
    return chosen;
}

int PeriodTracker::addMissingFractions (Candidate* candidates, int numCandidates, const float* window,
                                        double windowEnergy) const
{
    // The fractions of the shortest candidate that is nearly as good as the best: the best itself may be a
    // sixth of the period, beyond the fractions looked for.
    int best = 0;
    for (int k = 1; k < numCandidates; ++k)
        if (candidates[k].score < candidates[best].score)
            best = k;
    if (candidates[best].score < noiseFloor)
        return numCandidates;
    int base = 0;
    while (!withinBreathMargin (candidates[base].depth, candidates[base].score, candidates[best].depth,
                                candidates[best].score))
        ++base;
    const Candidate longer = candidates[base];

    int added = 0;
    for (int multiple = 2; multiple <= 5 && added < maxAddedFractions; ++multiple)
    {
        const double fraction = longer.period / multiple;
        if (fraction < periodFloor)
            break;
        const auto near = [&] (const Candidate& c)
        { return std::abs (c.period / fraction - 1.0) <= breathFractionTolerance; };
        if (std::any_of (candidates, candidates + numCandidates, near))
            continue;

        // Scored where the fraction lies: in breath the difference function is shallow there, and a long walk
        // downhill ends wherever the noise happens to dip.
        Candidate c;
        fineEval (window, windowEnergy, fraction, c.period, c.score, 1);
        // The coarse depth: the lowest of the three decimated lags around the fraction.
        int tau = std::clamp ((int) std::lround (fraction / decimation), lagMin + 1, lagMax - 1);
        const float* nd = normDiff.data();
        if (nd[tau - 1] < nd[tau] && tau - 1 > lagMin)
            --tau;
        else if (nd[tau + 1] < nd[tau] && tau + 1 < lagMax)
            ++tau;
        c.depth = minimumDepth (tau);
        if (!near (c) || !withinBreathMargin (c.depth, c.score, longer.depth, longer.score))
            continue;

        // In lag order, as the coarse search listed them.
        int at = numCandidates;
        while (at > 0 && candidates[at - 1].period > c.period)
        {
            candidates[at] = candidates[at - 1];
            --at;
        }
        candidates[at] = c;
        ++numCandidates;
        ++added;
    }
    return numCandidates;
}

void PeriodTracker::measureOverMultiple (const Candidate* candidates, int numCandidates, int chosen,
                                         double& period, double& score) const
{
    for (int k = chosen + 1; k < numCandidates; ++k)
    {
        const double ratio = candidates[k].period / candidates[chosen].period;
        if (offWholeMultiple (ratio, 6.0) <= breathFractionTolerance &&
            candidates[k].score < score - clearlyBetter)
        {
            period = candidates[k].period / std::round (ratio);
            score = candidates[k].score;
        }
    }
}

void PeriodTracker::measureOverLongerLags (const float* window, double windowEnergy, double score,
                                           double& period)
{
    // Low latency listens to two and a half periods so that it follows quickly; over longer lags it measured
    // glides as they were (gross errors in breath 0.97 -> 1.26 %).
    if (lowLatency || score < noisyScore)
        return;
    const double longestLag =
        std::min ((double) fullWindow, (double) ((lagMax + 1) * decimation - refineSteps - 2));
    double measured = period;
    for (int k = 2; k <= longestMultiple && k * measured <= longestLag; ++k)
    {
        double cross = 0.0, lagEnergy = 0.0;
        stridedWindow.lagSums ((int) std::lround (k * measured), cross, lagEnergy);
        if (std::abs (lagEnergy / windowEnergy - 1.0) > levelAgreement)
            break;
        // From the last measure, which is closer than the period alone: the walk downhill is short.
        double lag = 0.0, lagScore = 1.0;
        fineEval (window, windowEnergy, k * measured, lag, lagScore);
        if (std::abs (lag / (k * period) - 1.0) > multipleAgreement || lagScore > multipleScoreRatio * score)
            break;
        measured = lag / k;
    }
    if (measured != period)
    {
        period = measured;
        noteNoiseRule (NoiseRule::longerLags);
    }
}

void PeriodTracker::noteNoiseRule (NoiseRule rule)
{
    if (lastNoiseRule == NoiseRule::none)
        ++noiseRuleChanges;
    lastNoiseRule = rule;
}
