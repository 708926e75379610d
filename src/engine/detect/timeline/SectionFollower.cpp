#include "engine/detect/timeline/SectionFollower.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double endingDecay = 0.75;            // per phrase: endings a few phrases old fade
constexpr double referenceBonus = 1.0;          // the reference tonic counts as a second of endings
constexpr double sectionEvidenceSeconds = 10.0; // as the detector's evidence measure

int quarterToneOnGrid (double pitchClassCents, double gridCents)
{
    return Detect::wrapBin (std::llround ((pitchClassCents - gridCents) / 50.0) * 50) / 50;
}
} // namespace

void SectionFollower::prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond)
{
    perSecond = std::max (1.0, analysesPerSecond);
    scaleKeys.prepare (entries, numEntries);
    splitter.prepare (perSecond);
    cost.assign ((size_t) scaleKeys.numKeys(), 0.0);
    start.assign (cost.size(), 0);
    stableAt.assign (cost.size(), 0.0);
    binned.assign (ScaleKeys::bins, 0.0f);
    reset();
}

void SectionFollower::reset()
{
    splitter.reset();
    std::fill (cost.begin(), cost.end(), 0.0);
    std::fill (start.begin(), start.end(), 0);
    std::fill (stableAt.begin(), stableAt.end(), 0.0);
    std::fill (std::begin (endings), std::end (endings), 0.0f);
    bestCost = 0.0;
    stableHeard = 0.0;
    pendingKey = -1;
    currentKey = -1;
    published = {};
}

void SectionFollower::setReference (double tuningHz, double tonicCents)
{
    if (std::isfinite (tuningHz) && tuningHz > 0.0)
        gridCents = std::remainder (1200.0 * std::log2 (tuningHz / 440.0), 100.0);
    referenceTonic = std::isfinite (tonicCents) && tonicCents >= 0.0
                         ? quarterToneOnGrid (std::fmod (tonicCents, 1200.0), gridCents)
                         : -1;
}

double SectionFollower::switchCost() const
{
    // The gain of one second of pitch squarely on a lone degree of a seven-degree scale over the
    // background of a scale that lacks it.
    const double onDegree = (1.0 - ScaleKeys::backgroundShare) / 7.0 * ScaleKeys::binCents /
                            (ScaleKeys::semitoneSigmaCents * std::sqrt (2.0 * M_PI));
    const double background = ScaleKeys::backgroundShare * ScaleKeys::binCents / 1200.0;
    return std::max (0.0, switchSeconds) * std::log (onDegree / background);
}

double SectionFollower::confidenceOf (double margin, double sectionStableSeconds) const
{
    const double clear = 1.0 - std::exp (-std::max (0.0, margin) / std::max (1.0e-9, switchCost()));
    return std::clamp (
        clear * (1.0 - std::exp (-std::max (0.0, sectionStableSeconds) / sectionEvidenceSeconds)), 0.0, 1.0);
}

void SectionFollower::push (double hz, double confidence)
{
    if (pendingKey >= 0)
        scoreSlice (std::max (1, keysPerSlice));
    if (splitter.push (hz, confidence))
    {
        if (pendingKey >= 0)
            scoreSlice (scaleKeys.numKeys()); // a phrase shorter than a round of slices: finish it first
        beginPhrase (splitter.phrase());
    }
}

void SectionFollower::finish()
{
    if (pendingKey >= 0)
        scoreSlice (scaleKeys.numKeys());
    if (splitter.finish())
    {
        beginPhrase (splitter.phrase());
        scoreSlice (scaleKeys.numKeys());
    }
}

void SectionFollower::beginPhrase (const PhraseSplitter::Phrase& phrase)
{
    if (phrase.stableSeconds <= 0.0 || scaleKeys.numKeys() == 0)
        return;
    ScaleKeys::gather (phrase.pitchClass.data(), gridCents, binned.data());
    for (auto& e : endings)
        e *= (float) endingDecay;
    if (phrase.rested)
        endings[quarterToneOnGrid (phrase.endingCents, gridCents)] += (float) phrase.endingWeight;
    pendingSwitch = bestCost + switchCost();
    pendingFirst = phrase.firstAnalysis;
    pendingStableBefore = stableHeard;
    stableHeard += phrase.stableSeconds;
    pendingKey = 0;
}

void SectionFollower::scoreSlice (int count)
{
    const int last = std::min (scaleKeys.numKeys(), pendingKey + count);
    for (int k = pendingKey; k < last; ++k)
    {
        auto& c = cost[(size_t) k];
        if (pendingSwitch < c)
        {
            c = pendingSwitch;
            start[(size_t) k] = pendingFirst;
            stableAt[(size_t) k] = pendingStableBefore;
        }
        c -= scaleKeys.logLikelihood (k, binned.data());
    }
    pendingKey = last;
    if (pendingKey < scaleKeys.numKeys())
        return;
    pendingKey = -1;
    publish();
}

void SectionFollower::publish()
{
    int best = 0;
    for (int k = 1; k < scaleKeys.numKeys(); ++k)
        if (cost[(size_t) k] < cost[(size_t) best])
            best = k;
    double second = std::numeric_limits<double>::infinity();
    for (int k = 0; k < scaleKeys.numKeys(); ++k)
        if (k != best)
            second = std::min (second, cost[(size_t) k]);
    // Costs only matter relative to each other: kept near 0 so they never lose precision.
    const double floor = cost[(size_t) best];
    for (auto& c : cost)
        c -= floor;
    bestCost = 0.0;

    auto& r = published;
    ++r.phrases;
    r.analyses = splitter.analyses();
    if (stableHeard < minStableSeconds)
        return;
    if (best != currentKey)
    {
        r.changes += currentKey >= 0 ? 1u : 0u;
        currentKey = best;
    }
    const int place = placeFor (scaleKeys, best, endings, referenceTonic);
    r.candidate = ScaleKeys::candidate (scaleKeys.place (best, place), gridCents);
    r.startAnalysis = start[(size_t) best];
    r.heldSeconds = (double) (r.analyses - r.startAnalysis) / perSecond;
    r.confidence = confidenceOf (second - floor, stableHeard - stableAt[(size_t) best]);
    r.candidate.confidence = r.candidate.tonicConfidence = r.candidate.maqamConfidence = r.confidence;
    r.known = true;
}

int SectionFollower::placeFor (const ScaleKeys& keys, int key, const float* endingsOnGrid,
                               int referenceTonicStep)
{
    int best = 0;
    double most = -1.0;
    for (int i = 0; i < keys.numPlaces (key); ++i)
    {
        const auto& p = keys.place (key, i);
        const int tonic = (p.rotation + p.tonicStep) % Detect::numSteps;
        const double weight = endingsOnGrid[tonic] + (tonic == referenceTonicStep ? referenceBonus : 0.0);
        if (weight > most + 1.0e-9)
        {
            most = weight;
            best = i;
        }
    }
    return best;
}
