#include "engine/detect/timeline/SectionFollower.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double endingDecay = 0.75;            // per phrase: endings a few phrases old fade
constexpr double referenceBonus = 1.0;          // the reference tonic counts as a second of endings
constexpr double sectionEvidenceSeconds = 10.0; // as the detector's evidence measure

/** One set holds the other (or they are equal). */
bool nested (std::uint32_t a, std::uint32_t b)
{
    return (a & ~b) == 0 || (b & ~a) == 0;
}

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
    phraseLL.assign (cost.size(), 0.0);
    trail.assign (cost.size(), 0.0);
    peakGap.assign (cost.size(), 0.0);
    peakAt.assign (cost.size(), 0);
    peakStable.assign (cost.size(), 0.0);
    gain.assign (cost.size(), 0.0);
    gainFrom.assign (cost.size(), 0);
    gainStable.assign (cost.size(), 0.0);
    gainSteps.assign (cost.size() * Detect::numSteps, 0.0f);
    binned.assign (ScaleKeys::bins, 0.0f);
    reset();
}

void SectionFollower::reset()
{
    splitter.reset();
    std::fill (cost.begin(), cost.end(), 0.0);
    std::fill (trail.begin(), trail.end(), 0.0);
    std::fill (peakGap.begin(), peakGap.end(), 0.0);
    std::fill (peakAt.begin(), peakAt.end(), 0);
    std::fill (peakStable.begin(), peakStable.end(), 0.0);
    sectionStart = 0;
    sectionStable = 0.0;
    std::fill (std::begin (endings), std::end (endings), 0.0f);
    bestCost = 0.0;
    stableHeard = 0.0;
    std::fill (std::begin (heardSteps), std::end (heardSteps), 0.0f);
    pendingKey = -1;
    currentKey = -1;
    published = {};
    resetMargins();
}

void SectionFollower::resetMargins()
{
    std::fill (gain.begin(), gain.end(), 0.0);
    std::fill (gainFrom.begin(), gainFrom.end(), splitter.analyses());
    std::fill (gainStable.begin(), gainStable.end(), stableHeard);
    for (size_t k = 0; k < gain.size(); ++k)
        std::copy (std::begin (heardSteps), std::end (heardSteps),
                   gainSteps.begin() + (std::ptrdiff_t) k * Detect::numSteps);
}

std::uint32_t SectionFollower::sungSince (int key) const
{
    float run[Detect::numSteps];
    for (int q = 0; q < Detect::numSteps; ++q)
        run[q] = heardSteps[q] - gainSteps[(size_t) key * Detect::numSteps + (size_t) q];
    return ScaleKeys::stepsHolding (run, sungShare);
}

bool SectionFollower::differsOnlyUnsung (int key) const
{
    return ((scaleKeys.mask (key) ^ scaleKeys.mask (applied)) & sungSince (key)) == 0;
}

void SectionFollower::nameAsSung (int lead, int& key, int& place) const
{
    const auto sung = sungSince (lead);
    key = lead;
    place = placeFor (scaleKeys, lead, endings, referenceTonic);
    double most = -1.0;
    int earliest = Detect::maxEntries;
    for (int k = 0; k < scaleKeys.numKeys(); ++k)
    {
        if (((scaleKeys.mask (k) ^ scaleKeys.mask (lead)) & sung) != 0)
            continue;
        for (int i = 0; i < scaleKeys.numPlaces (k); ++i)
        {
            const auto& p = scaleKeys.place (k, i);
            const int tonic = (p.rotation + p.tonicStep) % Detect::numSteps;
            const double weight = endings[tonic] + (tonic == referenceTonic ? referenceBonus : 0.0);
            const bool louder = weight > most + 1.0e-9;
            if (louder || (weight > most - 1.0e-9 && p.entries[0] < earliest))
            {
                most = louder ? weight : most;
                earliest = p.entries[0];
                key = k;
                place = i;
            }
        }
    }
}

void SectionFollower::placeApplied()
{
    // The steps on the singer's grid: the root's place on it, in quarter tones above C.
    const int key = appliedSteps == 0
                        ? -1
                        : scaleKeys.keyOf (ScaleKeys::rotate (
                              appliedSteps, (int) std::lround ((appliedRootCents - gridCents) / 50.0)));
    if (key != applied)
    {
        applied = key;
        resetMargins();
    }
}

void SectionFollower::setApplied (std::uint32_t stepsAboveRoot, double rootCents)
{
    appliedSteps = stepsAboveRoot & ((1u << Detect::numSteps) - 1u);
    appliedRootCents = std::isfinite (rootCents) ? rootCents : 0.0;
    placeApplied();
}

void SectionFollower::setReference (double tuningHz, double tonicCents)
{
    if (std::isfinite (tuningHz) && tuningHz > 0.0)
        gridCents = std::remainder (1200.0 * std::log2 (tuningHz / 440.0), 100.0);
    referenceTonic = std::isfinite (tonicCents) && tonicCents >= 0.0
                         ? quarterToneOnGrid (std::fmod (tonicCents, 1200.0), gridCents)
                         : -1;
    placeApplied(); // the grid may have moved under the steps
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
    pendingEnd = phrase.lastAnalysis + 1;
    stableHeard += phrase.stableSeconds;
    float steps[Detect::numSteps];
    ScaleKeys::massOnSteps (binned.data(), steps);
    for (int q = 0; q < Detect::numSteps; ++q)
        heardSteps[q] += steps[q];
    pendingKey = 0;
}

void SectionFollower::scoreSlice (int count)
{
    const int last = std::min (scaleKeys.numKeys(), pendingKey + count);
    for (int k = pendingKey; k < last; ++k)
    {
        auto& c = cost[(size_t) k];
        phraseLL[(size_t) k] = scaleKeys.logLikelihood (k, binned.data());
        c = std::min (c, pendingSwitch) - phraseLL[(size_t) k];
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
    // A larger scale explains a smaller one's phrases as well (its extra degree unsung): within a
    // quarter of a change, the smallest of them is the one sung.
    const double floor = cost[(size_t) best];
    for (int k = 0; k < scaleKeys.numKeys(); ++k)
        if (cost[(size_t) k] <= floor + 0.25 * switchCost() &&
            nested (scaleKeys.mask (k), scaleKeys.mask (best)) &&
            ScaleKeys::degreesIn (scaleKeys.mask (k)) < ScaleKeys::degreesIn (scaleKeys.mask (best)))
            best = k;
    // How clearly it leads: over the best key that corrects differently (not a larger or smaller form of it).
    double second = std::numeric_limits<double>::infinity();
    for (int k = 0; k < scaleKeys.numKeys(); ++k)
        if (!nested (scaleKeys.mask (k), scaleKeys.mask (best)))
            second = std::min (second, cost[(size_t) k]);
    // Costs only matter relative to each other: kept near 0 so they never lose precision.
    for (auto& c : cost)
        c -= floor;
    second -= floor;
    bestCost = 0.0;

    // Where a key that takes over began: after the phrase where it trailed the sounding key the most
    // (the change point of the running difference of their log-likelihoods since that one took over).
    if (currentKey >= 0)
        for (int k = 0; k < scaleKeys.numKeys(); ++k)
        {
            trail[(size_t) k] += phraseLL[(size_t) currentKey] - phraseLL[(size_t) k];
            if (trail[(size_t) k] >= peakGap[(size_t) k])
            {
                peakGap[(size_t) k] = trail[(size_t) k];
                peakAt[(size_t) k] = pendingEnd;
                peakStable[(size_t) k] = stableHeard;
            }
        }

    // Against the applied steps: each key's margin over them (a running sum that restarts at 0).
    int lead = -1;
    if (applied >= 0)
    {
        const double appliedLL = phraseLL[(size_t) applied];
        for (int k = 0; k < scaleKeys.numKeys(); ++k)
        {
            const double g = gain[(size_t) k] + phraseLL[(size_t) k] - appliedLL;
            if (g <= 0.0)
            {
                gain[(size_t) k] = 0.0;
                gainFrom[(size_t) k] = pendingEnd;
                gainStable[(size_t) k] = stableHeard;
                std::copy (std::begin (heardSteps), std::end (heardSteps),
                           gainSteps.begin() + (std::ptrdiff_t) k * Detect::numSteps);
            }
            else
            {
                gain[(size_t) k] = g;
            }
        }
        // The applied key leads at 0; a key whose margin comes only from steps not sung never does.
        lead = applied;
        for (int k = 0; k < scaleKeys.numKeys(); ++k)
            if (gain[(size_t) k] > gain[(size_t) lead] && !differsOnlyUnsung (k))
                lead = k;
        // As above: a larger scale that leads by less than a quarter of a change gives way to the smaller.
        const double top = gain[(size_t) lead];
        for (int k = 0; k < scaleKeys.numKeys(); ++k)
            if (gain[(size_t) k] >= top - 0.25 * switchCost() &&
                nested (scaleKeys.mask (k), scaleKeys.mask (lead)) &&
                ScaleKeys::degreesIn (scaleKeys.mask (k)) < ScaleKeys::degreesIn (scaleKeys.mask (lead)) &&
                !differsOnlyUnsung (k))
                lead = k;
    }

    auto& r = published;
    ++r.phrases;
    r.analyses = splitter.analyses();
    if (stableHeard < minStableSeconds)
        return;
    if (applied >= 0)
    {
        // The applied steps hold until a key has beaten them by a change.
        const bool moved = lead != applied && gain[(size_t) lead] >= switchCost();
        const int key = moved ? lead : applied;
        if (key != currentKey && currentKey >= 0)
            ++r.changes;
        currentKey = key;
        int named = key, place = 0;
        if (moved)
            nameAsSung (key, named, place);
        else
            place = placeFor (scaleKeys, key, endings, referenceTonic);
        r.candidate = ScaleKeys::candidate (scaleKeys.place (named, place), gridCents);
        r.startAnalysis = moved ? gainFrom[(size_t) key] : 0;
        r.heldSeconds = (double) (r.analyses - r.startAnalysis) / perSecond;
        // Moved: how clearly it beats the applied steps; held: how far the nearest challenger is from
        // being worth a change.
        const double change = std::max (1.0e-9, switchCost());
        r.confidence = moved ? 1.0 - std::exp (-gain[(size_t) key] / change)
                             : std::clamp (1.0 - gain[(size_t) lead] / change, 0.0, 1.0);
        r.candidate.confidence = r.candidate.tonicConfidence = r.candidate.maqamConfidence = r.confidence;
        r.known = true;
        return;
    }
    if (best != currentKey)
    {
        if (currentKey >= 0)
        {
            ++r.changes;
            sectionStart = peakAt[(size_t) best];
            sectionStable = peakStable[(size_t) best];
        }
        currentKey = best;
        std::fill (trail.begin(), trail.end(), 0.0);
        std::fill (peakGap.begin(), peakGap.end(), 0.0);
        std::fill (peakAt.begin(), peakAt.end(), pendingEnd);
        std::fill (peakStable.begin(), peakStable.end(), stableHeard);
    }
    const int place = placeFor (scaleKeys, best, endings, referenceTonic);
    r.candidate = ScaleKeys::candidate (scaleKeys.place (best, place), gridCents);
    r.startAnalysis = sectionStart;
    r.heldSeconds = (double) (r.analyses - r.startAnalysis) / perSecond;
    r.confidence = confidenceOf (second - cost[(size_t) best], stableHeard - sectionStable);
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
