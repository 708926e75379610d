#include "engine/PeriodTracker.h"

#include "engine/PeriodTrackerSums.h"
#include "engine/peaks/ParabolicPeak.h"
#include "engine/platform/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Voicing hysteresis: lenient while voiced or just after, strict after a longer silence.
constexpr int hysteresisAnalyses = 3;
constexpr double dipLimitLenient = 0.5, dipLimitStrict = 0.35;
constexpr double scoreLimitLenient = 0.4, scoreLimitStrict = 0.3;
constexpr double highPitchHz = 450.0, scoreLimitHighPitch = 0.18;
constexpr double farFromReferenceOctaves = 1.2, scoreLimitFarFromReference = 0.15;
constexpr double referenceScoreLimit = 0.12, referenceWeight = 0.15;

constexpr double continuityRange = 0.12; // relative distance from acceptedPeriod
constexpr int maxHeldJumps = 7;
constexpr double jumpOctaves = 0.085;
constexpr int unvoicedAnalysesKept = 5;
constexpr int unvoicedCountLimit = 100000;

// nearest integer, halves away from zero
int roundToInt (double v)
{
    return (int) std::lround (v);
}

// Normalised squared difference of a window and a lagged copy, from their sums.
double mismatch (double windowEnergy, double cross, double lagEnergy)
{
    const double total = windowEnergy + lagEnergy;
    return std::max (0.0, total - 2.0 * cross) / (total + 1e-20);
}

double median3 (double a, double b, double c)
{
    return std::max (std::min (a, b), std::min (std::max (a, b), c));
}
} // namespace

void PeriodTracker::prepare (double newSampleRate, double minHz, double maxHz)
{
    sampleRate = newSampleRate;

    decimation = roundToInt (sampleRate / 11025.0);
    if (decimation < 2)
        decimation = 1;
    const double fs = sampleRate / decimation;

    windowMax = std::max (64, roundToInt (0.0232 * fs));
    windowMin = std::max (32, roundToInt (0.008 * fs));
    lagMin = (int) std::floor (fs / maxHz);
    if (lagMin < 4)
        lagMin = 3;
    lagMax = (int) std::ceil (fs / minHz) + 1;
    ringSize = windowMax + lagMax + 2;
    refineSteps = decimation + 1;
    energyStride = (3 * decimation) / 4;
    if (energyStride < 2)
        energyStride = 1;
    inputCopySize = decimation * (windowMax + lagMax + 3) + 9;
    periodFloor = 0.95 * sampleRate / maxHz;
    periodCeiling = 1.05 * sampleRate / minHz;
    hpCoeff = 1.0 - 80.0 * pi / sampleRate;

    ring.assign ((size_t) (2 * ringSize), 0.0f);
    normDiff.assign ((size_t) (lagMax + 2), 1.0f);
    inputCopy.assign ((size_t) inputCopySize, 0.0f);
    minima.assign ((size_t) std::max (1, (lagMax - lagMin) / 2 + 1), Minimum{});
    minimumLags.assign (minima.size(), 0);
    lagEnergies.assign ((size_t) lagMax, 0.0);
    crossKernel = PeriodTrackerSums::fastestKernel();
    stridedWindow.prepare (decimation * windowMax, (lagMax + 1) * decimation + 1, energyStride, crossKernel);

    ringPos = 0;
    decimPhase = 0;
    decimSum = 0.0;
    hpLastIn = 0.0;
    hpLastOut = 0.0;

    fullWindow = decimation * windowMax;
    acceptedPeriod = 0.0;
    jumpHoldCount = 0;
    unvoicedCount = 1000;
    voicedCount = 0;
    recentPeriods[0] = recentPeriods[1] = recentPeriods[2] = 0.0;
    outputValid = false;
    outputPeriod = 0.0;
    confidence = 0.0;
    refValid = false;
    refPeriod = 0.0;
    refAge = 0;
    lastNoiseRule = NoiseRule::none;
    noiseRuleChanges = 0;
}

void PeriodTracker::analyse (const float* buffer, long long mask, long long writePos)
{
    const CpuFeatures::ScopedFlushDenormals flushDenormals;
    lastNoiseRule = NoiseRule::none;

    if (refValid)
    {
        if (refAge >= refHoldLimit)
            refValid = false;
        ++refAge;
    }

    // Low latency: about two and a half periods of the voice are enough.
    int win = windowMax;
    if (lowLatency && acceptedPeriod > 0.0)
        win = std::min (std::max (roundToInt (2.5 * acceptedPeriod / decimation), windowMin), windowMax);
    fullWindow = decimation * win;

    // x[0 .. win - 1]: the newest decimated samples; x[-lagMax] is still inside the ring.
    const float* x = ring.data() + ringPos + ringSize - win;

    const double e0 = PeriodTrackerSums::energy (x, win);
    if (e0 < 4e-8 * win)
    {
        finishUnvoiced (0.0);
        return;
    }

    computeNormDiff (x, win, e0);

    // Every local minimum of the lag range, shortest lag first; the deepest (the dip) decides whether
    // there is a period at all.
    const int numMinima =
        PeriodTrackerSums::localMinima (normDiff.data(), lagMin, lagMax, minimumLags.data());
    int dip = -1;
    for (int i = 0; i < numMinima; ++i)
    {
        const int tau = minimumLags[(size_t) i];
        const float depth = minimumDepth (tau);
        if (dip < 0 || depth < minima[(size_t) dip].depth)
            dip = i;
        minima[(size_t) i] = {tau, depth};
    }
    if (dip < 0)
    {
        finishUnvoiced (0.0);
        return;
    }
    const float dipDepth = minima[(size_t) dip].depth;

    const bool lenient = unvoicedCount < hysteresisAnalyses;
    if (dipDepth > (lenient ? dipLimitLenient : dipLimitStrict))
    {
        finishUnvoiced (1.0 - std::min ((double) dipDepth, 1.0));
        return;
    }

    // Candidates: the first five minima nearly as deep as the dip, plus the dip if it is not among them.
    Candidate candidates[candidateRoom];
    int numCandidates = 0;
    bool dipListed = false;
    const double depthLimit = 1.3 * dipDepth + 0.1;
    for (int i = 0; i < numMinima && numCandidates < maxCandidates - 1; ++i)
    {
        if (minima[(size_t) i].depth <= depthLimit)
        {
            candidates[numCandidates].depth = minima[(size_t) i].depth;
            candidates[numCandidates++].period = interpolatedPeriod (minima[(size_t) i].lag);
            dipListed = dipListed || i == dip;
        }
    }
    if (!dipListed)
    {
        candidates[numCandidates].depth = dipDepth;
        candidates[numCandidates++].period = interpolatedPeriod (minima[(size_t) dip].lag);
    }

    // Full-rate window X: the last fullWindow samples of inputCopy, with history before it.
    copyNewestInput (buffer, mask, writePos);
    const float* window = inputCopy.data() + inputCopySize - fullWindow;
    stridedWindow.load (window, fullWindow);
    double windowEnergy, unused;
    stridedWindow.lagSums (0, unused, windowEnergy);

    // Refine every candidate in place, then pick one.
    for (int k = 0; k < numCandidates; ++k)
        fineEval (window, windowEnergy, candidates[k].period, candidates[k].period, candidates[k].score);
    if (noiseRules)
        numCandidates = addMissingFractions (candidates, numCandidates, window, windowEnergy);
    const int chosen = chooseCandidate (candidates, numCandidates);

    // In breath a multiple of the chosen period may repeat clearly better than the period itself: it then
    // measures the period and proves that there is one.
    double measured = candidates[chosen].period, evidence = candidates[chosen].score;
    if (noiseRules)
    {
        measureOverMultiple (candidates, numCandidates, chosen, measured, evidence);
        measureOverLongerLags (window, windowEnergy, candidates[chosen].score, measured);
    }
    const double period = std::min (std::max (measured, periodFloor), periodCeiling);
    const double score = evidence;

    double scoreLimit = lenient ? scoreLimitLenient : scoreLimitStrict;
    if (period < sampleRate / highPitchHz)
        scoreLimit = scoreLimitHighPitch;
    if (refValid && std::abs (std::log2 (period / refPeriod)) > farFromReferenceOctaves)
        scoreLimit = scoreLimitFarFromReference;

    if (score > scoreLimit)
    {
        finishUnvoiced (1.0 - std::min (score, 1.0));
        return;
    }
    finishVoiced (period, score);
}

int PeriodTracker::chooseCandidate (const Candidate* candidates, int numCandidates)
{
    int best = 0;
    for (int k = 1; k < numCandidates; ++k)
        if (candidates[k].score < candidates[best].score)
            best = k;
    const double bestScore = candidates[best].score;

    // A candidate counts as acceptable when it scores nearly as well as the best; octave relatives of
    // the best get a wider margin.
    bool acceptable[candidateRoom];
    for (int k = 0; k < numCandidates; ++k)
    {
        const double octaves = std::log2 (candidates[best].period / candidates[k].period);
        const double frac = std::abs (octaves - std::round (octaves));
        const double tolerance = frac < 0.08 ? 0.25 * bestScore + 0.04 : 0.05 * bestScore + 0.004;
        acceptable[k] = k == best || candidates[k].score <= bestScore + tolerance;
    }

    // Octave guard: prefer the shortest acceptable period, i.e. the highest plausible pitch.
    int chosen = best;
    for (int k = 0; k < best; ++k)
    {
        if (acceptable[k])
        {
            chosen = k;
            break;
        }
    }

    // In noise, a dip at a whole fraction of the period can score nearly as well as the period itself:
    // then the fraction is the voice's period and the longer one a sub-harmonic.
    const int guarded = chosen;
    if (noiseRules)
        chosen = shortestWholeFraction (candidates, chosen);

    // Continuity: stay with an acceptable candidate near the accepted period, for at most seven analyses.
    int nearest = -1;
    if (acceptedPeriod > 0.0)
    {
        double nearestDistance = 0.0;
        for (int k = 0; k < numCandidates; ++k)
        {
            const double distance = std::abs (candidates[k].period - acceptedPeriod);
            if (acceptable[k] && distance <= continuityRange * acceptedPeriod &&
                (nearest < 0 || distance < nearestDistance))
            {
                nearest = k;
                nearestDistance = distance;
            }
        }
    }
    const bool holdsNearest = nearest >= 0 && nearest != guarded && jumpHoldCount < maxHeldJumps;
    const int withoutNoiseRules = holdsNearest ? nearest : guarded;
    // Nor does continuity hold on to a sub-harmonic of a candidate that scores nearly as well.
    if (noiseRules && nearest >= 0 && shortestWholeFraction (candidates, nearest, true) != nearest)
        nearest = -1;

    int result = chosen;
    if (nearest >= 0 && nearest != chosen && jumpHoldCount < maxHeldJumps)
    {
        ++jumpHoldCount;
        result = nearest;
    }
    else
    {
        jumpHoldCount = 0;
    }
    if (result != withoutNoiseRules)
        noteNoiseRule (NoiseRule::shorterPeriod);
    return result;
}

void PeriodTracker::copyNewestInput (const float* buffer, long long mask, long long writePos)
{
    const long long ringLength = mask + 1;
    const long long first = (writePos - inputCopySize) & mask;
    float* copy = inputCopy.data();
    if (ringLength < inputCopySize)
    {
        for (int i = 0; i < inputCopySize; ++i)
            copy[i] = buffer[(writePos - inputCopySize + i) & mask];
        return;
    }

    // At most one wrap: two runs.
    const long long run = std::min ((long long) inputCopySize, ringLength - first);
    std::memcpy (copy, buffer + first, (size_t) run * sizeof (float));
    if (run < inputCopySize)
        std::memcpy (copy + run, buffer, (size_t) (inputCopySize - run) * sizeof (float));
}

void PeriodTracker::computeNormDiff (const float* x, int win, double e0)
{
    float* nd = normDiff.data();

    // Cross products go into normDiff first; each entry is replaced by its normalised difference below.
    // lagEnergies[tau - 1] is the energy of x[-tau .. win - 1 - tau].
    double* lagEnergy = lagEnergies.data();
    PeriodTrackerSums::laggedSums (x, win, lagMax, e0, nd + 1, lagEnergy, crossKernel);

    double runningSum = 0.0;
    for (int tau = 1; tau <= lagMax; ++tau)
    {
        const double difference = std::max (0.0, e0 + lagEnergy[tau - 1] - 2.0 * (double) nd[tau]);
        runningSum += difference;
        nd[tau] = runningSum > 1e-30 ? (float) (difference * tau / runningSum) : 1.0f;
    }
}

float PeriodTracker::minimumDepth (int tau) const
{
    const float* nd = normDiff.data();
    return std::max (ParabolicPeak::minimum (nd[tau - 1], nd[tau], nd[tau + 1], 1e-9).value, 0.0f);
}

double PeriodTracker::interpolatedPeriod (int tau) const
{
    const float* nd = normDiff.data();
    const auto vertex = ParabolicPeak::minimum<double> (nd[tau - 1], nd[tau], nd[tau + 1], 1e-12);
    return (tau + vertex.offset) * decimation;
}

double PeriodTracker::lagMismatch (double windowEnergy, int lag) const
{
    double cross, lagEnergy;
    stridedWindow.lagSums (lag, cross, lagEnergy);
    return mismatch (windowEnergy, cross, lagEnergy);
}

void PeriodTracker::fineEval ([[maybe_unused]] const float* window, double windowEnergy, double startPeriod,
                              double& period, double& score, int steps) const
{
    const int maxLag = (lagMax + 1) * decimation;
    int lag = roundToInt (startPeriod);
    if (lag < 4)
        lag = 3;
    lag = std::min (lag, maxLag);

    // f, h, l: the measure one below, at and one above lag. Walk downhill for a few steps.
    double cross[3], lagEnergy[3];
    stridedWindow.lagSumsAround (lag, cross, lagEnergy);
    double f = mismatch (windowEnergy, cross[0], lagEnergy[0]);
    double h = mismatch (windowEnergy, cross[1], lagEnergy[1]);
    double l = mismatch (windowEnergy, cross[2], lagEnergy[2]);
    for (int step = 0; step < steps; ++step)
    {
        if (h > f && l >= f && lag >= 4)
        {
            --lag;
            l = h;
            h = f;
            f = lagMismatch (windowEnergy, lag - 1);
        }
        else if (h > l && lag < maxLag)
        {
            ++lag;
            f = h;
            h = l;
            l = lagMismatch (windowEnergy, lag + 1);
        }
        else
        {
            break;
        }
    }

    // Parabola through the three points, when they bracket a minimum.
    const auto vertex = ParabolicPeak::minimum (f, h, l, 1e-18);
    period = lag + vertex.offset;
    score = vertex.moved ? std::max (0.0, vertex.value) : h;
}

void PeriodTracker::finishUnvoiced (double newConfidence)
{
    confidence = newConfidence;
    outputValid = false;

    if (unvoicedCount >= unvoicedCountLimit)
    {
        voicedCount = 0;
        acceptedPeriod = 0.0;
        jumpHoldCount = 0;
        return;
    }

    // One unvoiced analysis keeps voicedCount; the accepted period outlives five of them.
    if (unvoicedCount++ > 0)
        voicedCount = 0;
    if (unvoicedCount > unvoicedAnalysesKept)
    {
        acceptedPeriod = 0.0;
        jumpHoldCount = 0;
    }
}

void PeriodTracker::finishVoiced (double period, double score)
{
    if (score < referenceScoreLimit)
    {
        refPeriod = refValid ? refPeriod * std::pow (period / refPeriod, referenceWeight) : period;
        refValid = true;
        refAge = 0;
    }

    acceptedPeriod = period;
    confidence = 1.0 - std::min (score, 1.0);
    unvoicedCount = 0;

    if (voicedCount == 0)
    {
        recentPeriods[0] = recentPeriods[1] = recentPeriods[2] = period;
        voicedCount = 1;
        outputValid = false;
        return;
    }

    const double previous = recentPeriods[2];
    recentPeriods[0] = recentPeriods[1];
    recentPeriods[1] = previous;
    recentPeriods[2] = period;
    if (voicedCount < 3)
        ++voicedCount;
    const double jump = std::abs (std::log2 (period / previous));

    // A second analysis far from the first proves nothing yet: wait for the third.
    if (voicedCount == 2 && jump > jumpOctaves)
    {
        outputValid = false;
        return;
    }

    if (!lowLatency)
    {
        outputPeriod =
            voicedCount == 2 ? period : median3 (recentPeriods[0], recentPeriods[1], recentPeriods[2]);
    }
    else if (!outputValid || jump <= jumpOctaves ||
             std::abs (std::log2 (period / outputPeriod)) <= jumpOctaves)
    {
        // Low latency has no median; a single outlying analysis is held back instead.
        outputPeriod = period;
    }
    outputValid = true;
}
