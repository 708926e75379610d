#include "engine/detect/MaqamDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double maxRestingSeconds = 2.0;  // a very long held note is not worth more than this
constexpr double risingEndingWeight = 0.5; // an ending reached from below is often a half close
constexpr double lowestShare = 0.15;       // endings this low in the range count fully as the qarar
constexpr double middleShare = 0.5;        // and from the median up not at all
constexpr double heldNoteSeconds = 0.5;    // a note held this long is one the melody dwells on
constexpr double minTonicHz = 50.0;        // no tonic is proposed below this
constexpr double trimmedShare = 0.1;       // notes left out at each end of the deviations, for the tuning
constexpr double degreeMinNotes = 2.0;     // with fewer than twice this on the grid, neutral degrees tune
constexpr double minNoteSeconds = 0.1;     // shorter stable fragments are not notes
constexpr double fullFitCorrelation = 0.5; // a scale fit this good does not lower the confidence

double wrapCents (double c)
{
    // Every analysis lands here: the usual case without a library call. Exact, like fmod: the quotient
    // is the true one or one more (when c / 1200 rounds up to a whole number), and either product
    // lies within a factor of two of c, so the difference has no rounding.
    if (c > 0.0 && c < 1.0e9)
    {
        const double quotient = std::floor (c / 1200.0);
        const double rest = c - quotient * 1200.0;
        return rest >= 0.0 ? rest : c - (quotient - 1.0) * 1200.0;
    }
    c = std::fmod (c, 1200.0);
    return c < 0.0 ? c + 1200.0 : c;
}

long long roundToNearest (double x)
{
    // std::llround (halves away from zero) without a library call where x is well within range.
    if (!(std::abs (x) < 1.0e15))
        return std::llround (x);
    const auto whole = (long long) x;           // toward zero
    const double fraction = x - (double) whole; // exact
    return whole + (fraction >= 0.5 ? 1 : 0) - (fraction <= -0.5 ? 1 : 0);
}

void addInterpolated (std::vector<float>& histogram, double pitchClass, double weight)
{
    const double lower = std::floor (pitchClass);
    const double frac = pitchClass - lower;
    histogram[(size_t) Detect::wrapBin ((long long) lower)] += (float) (weight * (1.0 - frac));
    histogram[(size_t) Detect::wrapBin ((long long) lower + 1)] += (float) (weight * frac);
}
} // namespace

void MaqamDetector::prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond)
{
    perSecond = std::max (1.0, analysesPerSecond);
    filter.prepare (perSecond);
    scorer.prepare (entries, numEntries);
    pitchMass.assign (bins, 0.0f);
    restMass.assign (bins, 0.0f);
    noteMass.assign (bins, 0.0f);
    roundNotes.assign (bins, 0.0f);
    roundPitch.assign (bins, 0.0f);
    roundRest.assign (bins, 0.0f);
    pitchCount.assign (bins, 0u);
    roundCount.assign (bins, 0u);
    octaveMass.assign ((size_t) (octaves * Detect::numSteps), 0.0f);
    roundOctave.assign (octaveMass.size(), 0.0f);
    heldOctave.assign (octaveMass.size(), 0.0f);
    roundHeld.assign (octaveMass.size(), 0.0f);
    restAbsolute.assign ((size_t) restBins, 0.0f);
    roundRestAbsolute.assign ((size_t) restBins, 0.0f);
    roundTonic.assign (bins, 0.0f);
    roundPrior.assign (bins, 0.0f);
    groupBest.assign ((size_t) scorer.numGroups(), {});
    reset();
}

void MaqamDetector::reset()
{
    filter.reset();
    std::fill (pitchMass.begin(), pitchMass.end(), 0.0f);
    std::fill (restMass.begin(), restMass.end(), 0.0f);
    std::fill (noteMass.begin(), noteMass.end(), 0.0f);
    std::fill (pitchCount.begin(), pitchCount.end(), 0u);
    std::fill (octaveMass.begin(), octaveMass.end(), 0.0f);
    std::fill (heldOctave.begin(), heldOctave.end(), 0.0f);
    std::fill (restAbsolute.begin(), restAbsolute.end(), 0.0f);
    hasFinal = false;
    numClosing = 0;
    analysesPushed = 0;
    stableCount = 0.0;
    restTotal = 0.0;
    restingNotes = 0;
    roundStage = -1;
    heardSinceRound = false;
    analysesSinceFullRound = std::numeric_limits<int>::max();
    const auto round = published.round;
    published = {};
    published.round = round + 1;
}

void MaqamDetector::push (double hz, double confidence)
{
    const auto out = filter.push (hz, confidence);
    ++analysesPushed;
    if (out.stable)
        addStable (out.stableCents);
    if (out.noteEnded && out.noteSeconds >= minNoteSeconds)
        addNote (out.noteCents, out.noteSeconds);
    if (out.resting)
        addResting (out.restingCents, std::min (out.restingSeconds, maxRestingSeconds) *
                                          (out.restingDescended ? 1.0 : risingEndingWeight));

    // Live: one bounded slice of an evaluation round every few analyses.
    if (analysesSinceFullRound < std::numeric_limits<int>::max())
        ++analysesSinceFullRound;
    if (liveEvaluation && ++analysesSinceSlice >= liveSliceEvery)
    {
        analysesSinceSlice = 0;
        if (roundStage >= 0)
            advanceRound();
        else if (roundDue())
            startRound();
    }
}

bool MaqamDetector::roundDue() const
{
    // The same evidence would publish the same result. Until there is enough of it, a round only
    // publishes how much was heard, so it may run as often as it likes.
    if (!heardSinceRound)
        return false;
    return !enoughStable (stableCount) ||
           analysesSinceFullRound >=
               std::lround (std::max (0.0, std::min (liveRoundSeconds, 3600.0)) * perSecond);
}

void MaqamDetector::finishTake()
{
    const auto out = filter.finishTake();
    if (out.noteEnded && out.noteSeconds >= minNoteSeconds)
        addNote (out.noteCents, out.noteSeconds);
    if (out.resting)
        addResting (out.restingCents, std::min (out.restingSeconds, maxRestingSeconds) *
                                          (out.restingDescended ? 1.0 : risingEndingWeight));
    if (out.finalNote)
    {
        hasFinal = true;
        finalCents = std::clamp (out.finalCents, 0.0, octaves * 1200.0 - 1.0);
        finalSeconds = out.finalSeconds;
        finalReleased = out.finalReleased;
        numClosing = filter.numClosingNotes();
        for (int i = 0; i < numClosing; ++i)
            closing[i] = filter.closingNote (i);
        heardSinceRound = true;
    }
}

const Detect::Result& MaqamDetector::evaluate()
{
    startRound();
    while (!advanceRound())
    {
    }
    return published;
}

void MaqamDetector::addStable (double absoluteCents)
{
    // The filter passes only 20-5000 Hz (about 350-9500 cents); a guard all the same, so that no
    // value can index outside the histograms.
    absoluteCents = std::clamp (absoluteCents, 0.0, octaves * 1200.0 - 26.0);
    addInterpolated (pitchMass, wrapCents (absoluteCents), 1.0);
    ++pitchCount[(size_t) Detect::wrapBin (roundToNearest (absoluteCents))];
    // Octave and quarter tone, counted together so a pitch just below C lands in the next octave's C.
    const long long quarterTones = roundToNearest (absoluteCents / 50.0);
    const long long octave = std::clamp<long long> (quarterTones / Detect::numSteps, 0, octaves - 1);
    octaveMass[(size_t) (octave * Detect::numSteps + quarterTones % Detect::numSteps)] += 1.0f;
    stableCount += 1.0;
    heardSinceRound = true;
}

void MaqamDetector::addNote (double absoluteCents, double seconds)
{
    addInterpolated (noteMass, wrapCents (absoluteCents), 1.0);
    if (seconds >= heldNoteSeconds)
    {
        const long long q = roundToNearest (std::clamp (absoluteCents, 0.0, octaves * 1200.0 - 26.0) / 50.0);
        heldOctave[(size_t) std::clamp<long long> (q, 0, octaves * Detect::numSteps - 1)] +=
            (float) std::min (seconds, maxRestingSeconds);
    }
    heardSinceRound = true;
}

void MaqamDetector::addResting (double absoluteCents, double weight)
{
    absoluteCents = std::clamp (absoluteCents, 0.0, octaves * 1200.0 - 1.0);
    addInterpolated (restMass, wrapCents (absoluteCents), weight);
    restAbsolute[(size_t) std::clamp ((int) (absoluteCents / restBinCents), 0, restBins - 1)] +=
        (float) weight;
    restTotal += weight;
    ++restingNotes;
    heardSinceRound = true;
}

void MaqamDetector::startRound()
{
    roundAnalyses = analysesPushed;
    roundRestTotal = restTotal;
    roundStableCount = stableCount;
    roundRestingNotes = restingNotes;
    heardSinceRound = false;
    roundStage = 0;
    if (!enoughStable (roundStableCount))
        return; // this round only publishes the counts
    std::copy (pitchMass.begin(), pitchMass.end(), roundPitch.begin());
    std::copy (restMass.begin(), restMass.end(), roundRest.begin());
    std::copy (noteMass.begin(), noteMass.end(), roundNotes.begin());
    std::copy (restAbsolute.begin(), restAbsolute.end(), roundRestAbsolute.begin());
    std::copy (octaveMass.begin(), octaveMass.end(), roundOctave.begin());
    std::copy (heldOctave.begin(), heldOctave.end(), roundHeld.begin());
    std::copy (pitchCount.begin(), pitchCount.end(), roundCount.begin());
    roundHasFinal = hasFinal;
    roundFinalCents = finalCents;
    roundFinalSeconds = finalSeconds;
    roundFinalReleased = finalReleased;
    roundNumClosing = numClosing;
    std::copy (closing, closing + numClosing, roundClosing);
    analysesSinceFullRound = 0;
}

void MaqamDetector::gatherTonicEvidence()
{
    // Each kind of evidence is scaled so that its whole weight at one bin reads as its weight there
    // (the scorer is told the evidence totals 1).
    std::fill (roundTonic.begin(), roundTonic.end(), 0.0f);
    const auto& w = tonicWeights;
    if (roundRestTotal > 0.0)
    {
        const double perRest = w.phraseEndings / roundRestTotal;
        for (int b = 0; b < bins; ++b)
            roundTonic[(size_t) b] = (float) (roundRest[(size_t) b] * perRest);

        // The qarar: endings at the bottom of the range. The share below each absolute bin grows with
        // it, so one pass over the range's histogram serves them all.
        double total = 0.0;
        for (float m : roundOctave)
            total += m;
        const double perLow = w.lowEndings / roundRestTotal;
        double cumulative = 0.0;
        int quarterTone = 0;
        for (int b = 0; b < restBins; ++b)
        {
            const double weight = roundRestAbsolute[(size_t) b];
            const double centre = (b + 0.5) * restBinCents;
            while (quarterTone < octaves * Detect::numSteps && (quarterTone + 0.5) * 50.0 < centre)
                cumulative += roundOctave[(size_t) quarterTone++];
            if (weight <= 0.0 || total <= 0.0)
                continue;
            const double share = cumulative / total;
            const double lowness = std::clamp ((middleShare - share) / (middleShare - lowestShare), 0.0, 1.0);
            if (lowness > 0.0)
                addInterpolated (roundTonic, wrapCents (centre), weight * lowness * perLow);
        }
    }
    if (roundHasFinal)
    {
        // A take that released its last note has closed: its final counts in full, the other notes
        // of the close as much as they held beside it. One cut off while a note sounded has not: its
        // last seconds only say where it was dwelling, and count half, shared by what they held.
        double total = 0.0;
        for (int i = 0; i < roundNumClosing; ++i)
            total += roundClosing[i].weight;
        const double held = std::min (1.0, roundFinalSeconds / std::max (0.01, w.finalSeconds));
        const double perWeight = roundFinalReleased
                                     ? w.finalNote * held / std::max (roundFinalSeconds, 1.0e-9)
                                     : 0.5 * w.finalNote * held / std::max (total, 1.0e-9);
        for (int i = 0; i < roundNumClosing; ++i)
            addInterpolated (roundTonic,
                             wrapCents (std::clamp (roundClosing[i].cents, 0.0, octaves * 1200.0 - 1.0)),
                             roundClosing[i].weight * perWeight);
    }
}

namespace
{
/** The lowest note of a histogram over absolute pitch (quarter tones above C0) that holds at least
    share of its mass within a quarter tone either side: that note's centroid, in cents; -1 when none.
    A few pitches sung lower (a passing tone, a slip of the tracker) do not make a note. */
double lowestNote (const std::vector<float>& quarterTones, double share)
{
    double total = 0.0;
    for (float m : quarterTones)
        total += m;
    if (total <= 0.0)
        return -1.0;
    const int n = (int) quarterTones.size();
    auto around = [&] (int q, double& mass, double& moment)
    {
        mass = moment = 0.0;
        for (int k = std::max (0, q - 1); k <= std::min (n - 1, q + 1); ++k)
        {
            mass += quarterTones[(size_t) k];
            moment += quarterTones[(size_t) k] * (double) k;
        }
    };
    for (int q = 0; q < n; ++q)
    {
        double mass = 0.0, moment = 0.0;
        around (q, mass, moment);
        if (mass > 0.0 && mass >= share * total)
        {
            // The window that found the note may only reach its lower edge: centre it on the note.
            around ((int) std::lround (moment / mass), mass, moment);
            return 50.0 * moment / mass;
        }
    }
    return -1.0;
}
} // namespace

void MaqamDetector::addBottomPrior (double bottom, double weight)
{
    // In full at the bottom (and up to a semitone under it: the bottom can fall within the qarar's own
    // note), falling to nothing bottomFall above it.
    constexpr double semitone = 100.0;
    const double fall = std::max (1.0, tonicWeights.bottomFall);
    for (int b = 0; b < bins; ++b)
    {
        double above = wrapCents ((double) b - bottom);
        if (above >= 1200.0 - semitone)
            above -= 1200.0;
        roundPrior[(size_t) b] += (float) (weight * std::clamp ((fall - above) / fall, 0.0, 1.0));
    }
}

void MaqamDetector::gatherRangePrior()
{
    std::fill (roundPrior.begin(), roundPrior.end(), 0.0f);
    const auto& w = tonicWeights;
    const double bottom = lowestNote (roundOctave, bottomNoteShare);
    if (bottom < 0.0)
        return;
    addBottomPrior (bottom, w.rangeBottom);

    // Where the melody dwells at the bottom: when the lowest note held long (heldNoteSeconds) is that
    // same note, the melody rests there rather than passing below its qarar. Until the take has
    // closed: a final released after it was held finalSeconds speaks for itself.
    const double held = lowestNote (roundHeld, heldNoteShare);
    if (w.heldBottom == 0.0 || held < 0.0 || std::abs (held - bottom) > 50.0)
        return;
    const double closed = roundHasFinal && roundFinalReleased
                              ? std::min (1.0, roundFinalSeconds / std::max (0.01, w.finalSeconds))
                              : 0.0;
    addBottomPrior (bottom, w.heldBottom * (1.0 - closed));
}

bool MaqamDetector::advanceRound()
{
    const bool enough = enoughStable (roundStableCount);
    const int preparation = scorer.numPreparationSteps();
    if (enough && roundStage < preparation)
    {
        if (roundStage == 0)
        {
            gatherTonicEvidence();
            gatherRangePrior();
            scorer.load (roundPitch.data(), roundTonic.data(), roundPrior.data());
        }
        scorer.preparationStep (roundStage, 1.0);
        ++roundStage;
        return false;
    }
    if (enough && roundStage < preparation + scorer.numGroups())
    {
        const int g = roundStage - preparation;
        groupBest[(size_t) g] = scorer.scoreGroup (g);
        ++roundStage;
        return false;
    }
    publishRound();
    roundStage = -1;
    return true;
}

void MaqamDetector::publishRound()
{
    Detect::Result r;
    r.round = published.round + 1;
    r.analyses = roundAnalyses;
    r.stableSeconds = roundStableCount / perSecond;
    r.restingNotes = roundRestingNotes;
    r.evidence = 1.0 - std::exp (-r.stableSeconds / evidenceSeconds);
    r.finalHz = roundHasFinal ? Detect::c0Hz * std::exp2 (roundFinalCents / 1200.0) : 0.0;

    const int numGroups = scorer.numGroups();
    if (enoughStable (roundStableCount) && numGroups > 0)
    {
        // Rank the groups (at most 64: an insertion sort of indices on the stack).
        int order[Detect::maxEntries];
        for (int g = 0; g < numGroups; ++g)
        {
            int i = g;
            while (i > 0 && groupBest[(size_t) order[i - 1]].score < groupBest[(size_t) g].score)
            {
                order[i] = order[i - 1];
                --i;
            }
            order[i] = g;
        }

        const auto& top = groupBest[(size_t) order[0]];
        if (top.correlation >= minCorrelation)
        {
            r.numCandidates = std::min (numGroups, Detect::maxCandidates);
            for (int i = 0; i < r.numCandidates; ++i)
                fillCandidate (r.candidates[i], order[i], groupBest[(size_t) order[i]]);
            const auto& first = r.candidates[0];
            measureIntonation (r.candidates[0],
                               wrapCents (first.tonicCents - scorer.group (order[0]).tonicCents));
            markMissingDegrees (r, order[0]);

            // The confidences: a softmax over every step set's best score. That the tonic is right is
            // the share of the candidates whose tonic lies within 25 cents of this one's; that the maqam
            // is right, this candidate's share among those. Both shrink while evidence is short, and
            // the maqam's with a poor scale fit.
            roundPitchTotal = roundTonicTotal = roundPriorMost = 0.0;
            for (int b = 0; b < bins; ++b)
            {
                roundPitchTotal += roundPitch[(size_t) b];
                roundTonicTotal += roundTonic[(size_t) b];
                roundPriorMost = std::max (roundPriorMost, (double) roundPrior[(size_t) b]);
            }
            double weight[Detect::maxEntries], total = 0.0;
            for (int i = 0; i < numGroups; ++i)
            {
                weight[i] = std::exp ((groupBest[(size_t) order[i]].score - top.score) /
                                      std::max (1.0e-3, confidenceSpread));
                total += weight[i];
            }
            for (int i = 0; i < r.numCandidates; ++i)
            {
                auto& c = r.candidates[i];
                double sameTonic = 0.0;
                for (int j = 0; j < numGroups; ++j)
                {
                    const auto& other = groupBest[(size_t) order[j]];
                    const double otherTonic =
                        wrapCents (other.rootCents + scorer.group (order[j]).tonicCents);
                    if (std::abs (std::remainder (otherTonic - c.tonicCents, 1200.0)) <= 25.0)
                        sameTonic += weight[j];
                }
                const double fit =
                    std::clamp (groupBest[(size_t) order[i]].correlation / fullFitCorrelation, 0.0, 1.0);
                c.tonicConfidence =
                    std::clamp (r.evidence * tonicAgreement (c.tonicCents, sameTonic / total), 0.0, 1.0);
                c.maqamConfidence =
                    std::clamp (r.evidence * fit * weight[i] / std::max (sameTonic, 1.0e-300), 0.0, 1.0);
                if (i == 0 && r.scaleIncomplete)
                    c.maqamConfidence = 0.0;
                c.confidence = c.tonicConfidence * c.maqamConfidence / std::max (r.evidence, 1.0e-9);
            }
            r.uncertain = r.candidates[0].tonicConfidence < uncertainBelow || r.scaleIncomplete;
        }
    }
    published = r;
}

double MaqamDetector::tonicAgreement (double tonicCents, double scaleShare) const
{
    const auto& w = confidenceWeights;
    auto near = [tonicCents] (const std::vector<float>& h)
    {
        double m = 0.0;
        for (long long b = (long long) std::ceil (tonicCents - 25.0);
             b <= (long long) std::floor (tonicCents + 25.0); ++b)
            m += h[(size_t) Detect::wrapBin (b)];
        return m;
    };
    double sum = w.scaleFit * scaleShare, weights = w.scaleFit;
    if (roundTonicTotal > 0.0)
    {
        sum += w.tonicEvidence * near (roundTonic) / roundTonicTotal;
        weights += w.tonicEvidence;
    }
    if (roundPriorMost > 0.0)
    {
        sum += w.rangeBottom * roundPrior[(size_t) Detect::wrapBin (roundToNearest (tonicCents))] /
               roundPriorMost;
        weights += w.rangeBottom;
    }
    if (roundPitchTotal > 0.0)
    {
        sum += w.sungTonic *
               std::min (1.0, near (roundPitch) / roundPitchTotal / std::max (1.0e-3, sungTonicShare));
        weights += w.sungTonic;
    }
    if (roundHasFinal)
    {
        const double finalWeight = w.finalNote * (roundFinalReleased ? 1.0 : 0.5);
        const bool onTonic =
            std::abs (std::remainder (wrapCents (roundFinalCents) - tonicCents, 1200.0)) <= 25.0;
        sum += onTonic ? finalWeight : 0.0;
        weights += finalWeight;
    }
    return std::clamp (weights > 0.0 ? sum / weights : scaleShare, 0.0, 1.0);
}

void MaqamDetector::markMissingDegrees (Detect::Result& r, int groupIndex) const
{
    // A degree is sung when the pitches within 25 cents of it (as placed by the refined root) hold a
    // share of the stable pitch: a take that sang two pitch classes cannot show a seven-degree scale.
    const auto& g = scorer.group (groupIndex);
    const auto& c = r.candidates[0];
    const double rootCents = wrapCents (c.tonicCents - g.tonicCents);
    double total = 0.0;
    for (float m : roundPitch)
        total += m;
    int missing = 0;
    for (int d = 0; d < g.numDegrees; ++d)
    {
        const double centre = rootCents + g.degreeBins[d];
        double mass = 0.0;
        for (long long b = (long long) std::ceil (centre - 25.0); b <= (long long) std::floor (centre + 25.0);
             ++b)
            mass += roundPitch[(size_t) Detect::wrapBin (b)];
        if (total > 0.0 && mass >= sungDegreeShare * total)
            continue;
        ++missing;
        r.missingSteps[Detect::wrapBin (std::llround (g.degreeBins[d] / 50.0) * 50) / 50] = true;
    }
    r.scaleIncomplete = missing > maxMissingDegrees;
}

void MaqamDetector::fillCandidate (Detect::Candidate& c, int groupIndex, const ScaleScorer::Best& best) const
{
    const auto& g = scorer.group (groupIndex);
    c.numEntries = g.numEntries;
    std::copy (g.entries, g.entries + g.numEntries, c.entries);
    std::copy (g.stepEnabled, g.stepEnabled + Detect::numSteps, c.stepEnabled);
    c.score = best.score;

    double rootCents = refineRoot (groupIndex, best.rootCents);
    if (g.tonicTolerant)
    {
        // A neutral tonic with room (Sikah's) is where the singer places it: the mean of the notes sung
        // within its window. The root and tuning follow it, so the tonic stays exactly on its step.
        double sum = 0.0, count = 0.0;
        const auto nominal = (long long) std::floor (wrapCents (rootCents + g.tonicCents));
        for (long long b = nominal - ScaleScorer::windowCents; b <= nominal + ScaleScorer::windowCents; ++b)
        {
            const double w = roundNotes[(size_t) Detect::wrapBin (b)];
            sum += w * (double) (b - nominal);
            count += w;
        }
        if (count >= 1.0)
            rootCents = wrapCents ((double) nominal + sum / count - g.tonicCents);
    }
    c.tonicCents = wrapCents (rootCents + g.tonicCents);
    const double semitone = std::round (rootCents / 100.0);
    c.root = (int) semitone % 12;
    c.tuningHz = 440.0 * std::exp2 ((rootCents - 100.0 * semitone) / 1200.0);

    // The tonic's octave: the one whose octave above the tonic holds the most stable pitch (a maqam
    // unfolds above its qarar), and never below minTonicHz.
    const int tonicQuarterTone = (int) std::floor (c.tonicCents / 50.0 + 0.5); // 0..24
    int octave = 0;
    double most = -1.0;
    for (int o = 0; o < octaves; ++o)
    {
        double mass = 0.0;
        const int first = o * Detect::numSteps + tonicQuarterTone;
        for (int q = first; q < std::min (first + Detect::numSteps, octaves * Detect::numSteps); ++q)
            mass += roundOctave[(size_t) q];
        if (mass > most)
        {
            most = mass;
            octave = o;
        }
    }
    c.tonicHz = Detect::c0Hz * std::exp2 ((octave * 1200.0 + c.tonicCents) / 1200.0);
    while (c.tonicHz < minTonicHz)
        c.tonicHz *= 2.0;
}

double MaqamDetector::refineRoot (int groupIndex, double rootCents) const
{
    // The stable pitch (or, without tuningFromPitch, every note once) within a degree's window is
    // compared with the degree, and the root moves by the trimmed mean of those deviations; the
    // trimming keeps pitches sung far off (a passing tone, a slip) from moving it. The tonic counts
    // tuningTonicVotes times: performers tune to it (on real performances this brought the tonic's
    // median error from 4.5 to 4.1 cents on the folds it was chosen on; one vote per note, as before,
    // suits takes whose every note is scattered alike). Neutral degrees are left out (their
    // intonation varies between traditions) unless too few others were sung.
    const auto& g = scorer.group (groupIndex);
    // Notes by their bin's offset from the root's whole bin, pooled over the degrees.
    constexpr int reach = ScaleScorer::windowCents + 1;
    float deviations[2][2 * reach + 1] = {};
    double counts[2] = {0.0, 0.0};
    const double rootBin = std::floor (rootCents);
    for (int d = 0; d < g.numDegrees; ++d)
    {
        const int kind = g.neutral[d] ? 1 : 0;
        const long long nominal = (long long) rootBin + g.degreeBins[d];
        const float vote = g.degreeBins[d] == g.tonicBin ? (float) tuningTonicVotes : 1.0f;
        const auto& notes = tuningFromPitch ? roundPitch : roundNotes;
        int bin = Detect::wrapBin (nominal + g.windowLow[d]);
        for (int offset = g.windowLow[d]; offset <= g.windowHigh[d] + 1; ++offset)
        {
            const float w = vote * notes[(size_t) bin];
            deviations[kind][offset + reach] += w;
            counts[kind] += w;
            bin = bin + 1 == bins ? 0 : bin + 1;
        }
    }
    const int kind = counts[0] >= 2.0 * degreeMinNotes ? 0 : 1;
    if (counts[kind] <= 0.0)
        return rootCents;

    // The mean of the deviations without their outer tenths.
    const double low = trimmedShare * counts[kind], high = (1.0 - trimmedShare) * counts[kind];
    double cumulative = 0.0, sum = 0.0, kept = 0.0;
    for (int i = 0; i <= 2 * reach; ++i)
    {
        const double w = deviations[kind][i];
        const double inside = std::max (0.0, std::min (cumulative + w, high) - std::max (cumulative, low));
        sum += inside * (i - reach);
        kept += inside;
        cumulative += w;
    }
    if (kept <= 0.0)
        return rootCents;
    return wrapCents (rootBin + sum / kept); // a bin b lies b - rootCents from the root
}

void MaqamDetector::measureIntonation (Detect::Candidate& c, double rootCents) const
{
    int enabled[Detect::numSteps];
    int numEnabled = 0;
    for (int k = 0; k < Detect::numSteps; ++k)
        if (c.stepEnabled[k])
            enabled[numEnabled++] = k;

    const auto minCount = (std::uint32_t) std::max (20.0, 0.25 * perSecond);
    for (int i = 0; i < numEnabled; ++i)
    {
        const int k = enabled[i];
        const int below =
            (k - enabled[(i + numEnabled - 1) % numEnabled] + Detect::numSteps) % Detect::numSteps;
        const int above = (enabled[(i + 1) % numEnabled] - k + Detect::numSteps) % Detect::numSteps;
        // Half way to the neighbouring enabled steps, at most 50 cents (a lone step reaches +-50).
        const double low = -std::min (50.0, below == 0 ? 50.0 : 25.0 * below);
        const double high = std::min (50.0, above == 0 ? 50.0 : 25.0 * above);
        const double nominal = rootCents + 50.0 * k;

        double mass = 0.0;
        std::uint32_t count = 0;
        const long long first = (long long) std::ceil (nominal + low),
                        last = (long long) std::ceil (nominal + high);
        for (long long b = first; b < last; ++b)
        {
            mass += roundPitch[(size_t) Detect::wrapBin (b)];
            count += roundCount[(size_t) Detect::wrapBin (b)];
        }
        auto& step = c.intonation[k];
        step.count = (std::int32_t) count;
        if (count < minCount || mass <= 0.0)
            continue;

        // Weighted median: the bin where half the mass is reached, interpolated within it.
        double cumulative = 0.0;
        for (long long b = first; b < last; ++b)
        {
            const double w = roundPitch[(size_t) Detect::wrapBin (b)];
            if (cumulative + w >= 0.5 * mass && w > 0.0)
            {
                const double within = (0.5 * mass - cumulative) / w; // 0..1 across the bin
                step.measured = true;
                step.cents = (float) ((double) b - 0.5 + within - nominal);
                break;
            }
            cumulative += w;
        }
    }
}
