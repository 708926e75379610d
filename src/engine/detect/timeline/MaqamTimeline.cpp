#include "engine/detect/timeline/MaqamTimeline.h"

#include "engine/detect/MaqamDetector.h"
#include "engine/detect/timeline/PhraseSplitter.h"
#include "engine/detect/timeline/SectionFollower.h"
#include "engine/detect/timeline/SectionSegmenter.h"

#include <algorithm>
#include <cmath>

void MaqamTimeline::prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond)
{
    catalogue = entries;
    catalogueSize = numEntries;
    perSecond = std::max (1.0, analysesPerSecond);
    hz.clear();
    confidence.clear();
    result.clear();
    why.clear();
}

void MaqamTimeline::push (double h, double c)
{
    hz.push_back (std::isfinite (h) ? (float) std::clamp (h, -1.0, 1.0e6) : 0.0f);
    confidence.push_back (std::isfinite (c) ? (float) c : 0.0f);
}

std::uint32_t MaqamTimeline::absoluteSet (const Detect::Candidate& c, double gridCents)
{
    // The candidate's steps on the singer's quarter-tone grid above C: what the corrector pulls notes to.
    std::uint32_t steps = 0;
    for (int k = 0; k < Detect::numSteps; ++k)
        steps |= c.stepEnabled[k] ? 1u << k : 0u;
    const double rootCents = 100.0 * c.root + 1200.0 * std::log2 (std::max (1.0, c.tuningHz) / 440.0);
    return ScaleKeys::rotate (steps, (int) std::lround ((rootCents - gridCents) / 50.0));
}

bool MaqamTimeline::sameFamily (const Detect::Candidate& a, const Detect::Candidate& b, double gridCents)
{
    if (std::abs (std::remainder (a.tonicCents - b.tonicCents, 1200.0)) > 25.0)
        return false;
    // The jins on the tonic: its steps from the tonic up to the fourth above (500 cents, 10 quarter
    // tones). Above it a seyir visits the upper register of the same maqam with other ajnas.
    const auto setA = absoluteSet (a, gridCents), setB = absoluteSet (b, gridCents);
    const int tonic = Detect::wrapBin (std::llround ((a.tonicCents - gridCents) / 50.0) * 50) / 50;
    std::uint32_t lower = 0;
    for (int q = 0; q <= 10; ++q)
        lower |= 1u << ((tonic + q) % Detect::numSteps);
    return (setA & lower) == (setB & lower);
}

MaqamTimeline::Section MaqamTimeline::detectSection (std::int64_t first, std::int64_t end, bool last,
                                                     const Detect::Result& whole, Detect::Result& heard) const
{
    Section s;
    s.startAnalysis = first;
    s.endAnalysis = end;
    s.startSeconds = (double) first / perSecond;
    s.endSeconds = (double) end / perSecond;
    MaqamDetector detector;
    detector.prepare (catalogue, catalogueSize, perSecond);
    for (auto i = first; i < end; ++i)
        detector.push (hz[(size_t) i], confidence[(size_t) i]);
    if (last)
        detector.finishTake();
    const auto& r = detector.evaluate();
    heard = r;
    s.stableSeconds = r.stableSeconds;
    if (r.numCandidates > 0 && !r.scaleIncomplete)
    {
        // A section without the take's final tells its tonic by its phrase endings alone, often resting
        // on the dominant: among the candidates within the confidences' softmax width of the best, the
        // one on the whole take's tonic is taken.
        int chosen = 0;
        const double wholeTonic = whole.candidates[0].tonicCents;
        for (int i = 0; i < r.numCandidates; ++i)
            if (r.candidates[i].score >= r.candidates[0].score - detector.confidenceSpread &&
                std::abs (std::remainder (r.candidates[i].tonicCents - wholeTonic, 1200.0)) <= 25.0)
            {
                chosen = i;
                break;
            }
        s.candidate = r.candidates[chosen];
        s.uncertain = r.uncertain;
    }
    else
    {
        s.candidate = whole.candidates[0];
        s.candidate.confidence = s.candidate.tonicConfidence = s.candidate.maqamConfidence = 0.0;
        s.named = false;
        s.uncertain = true;
    }
    return s;
}

namespace
{
int quarterToneAbove (double pitchClassCents, double gridCents)
{
    return Detect::wrapBin (std::llround ((pitchClassCents - gridCents) / 50.0) * 50) / 50;
}

/** An entry's degrees as steps above its root (bit k: k quarter tones). */
std::uint32_t entrySteps (const Detect::ScaleEntry& e)
{
    std::uint32_t steps = 0;
    for (int d = 0; d < e.numDegrees; ++d)
        steps |= 1u << Detect::wrapBin (std::llround (e.cents[d] / 50.0) * 50) / 50;
    return steps;
}

int entryTonicStep (const Detect::ScaleEntry& e)
{
    return Detect::wrapBin (std::llround (e.tonicCents / 50.0) * 50) / 50;
}

/** The quarter tones from a tonic up to its fourth (500 cents): the jins on the tonic. */
std::uint32_t lowerJins (int tonicStep)
{
    std::uint32_t lower = 0;
    for (int q = 0; q <= 10; ++q)
        lower |= 1u << ((tonicStep + q) % Detect::numSteps);
    return lower;
}
} // namespace

Detect::Candidate MaqamTimeline::asEntry (int entry, const Detect::Candidate& at) const
{
    // The entry on at's tonic: its root lies its own tonic below it, a whole number of quarter tones
    // from at's root, so at's tuning carries over (a quarter-tone root moves the A4, as the detector
    // states one).
    const auto& e = catalogue[entry];
    const double atRoot = 100.0 * at.root + 1200.0 * std::log2 (std::max (1.0, at.tuningHz) / 440.0);
    const double moved =
        50.0 * std::round (std::remainder (at.tonicCents - e.tonicCents - atRoot, 1200.0) / 50.0);
    const double rootCents = atRoot + moved;
    const double semitone = std::round (rootCents / 100.0);
    Detect::Candidate c = at;
    c.root = (((int) semitone % 12) + 12) % 12;
    c.tuningHz = 440.0 * std::exp2 ((rootCents - 100.0 * semitone) / 1200.0);
    const auto steps = entrySteps (e);
    const int shift = (int) std::lround (moved / 50.0);
    for (int k = 0; k < Detect::numSteps; ++k)
    {
        c.stepEnabled[k] = ((steps >> k) & 1u) != 0;
        // The intonation measured on a step stays with the step (the same pitch above the old root).
        const int old = ((k + shift) % Detect::numSteps + Detect::numSteps) % Detect::numSteps;
        c.intonation[k] =
            c.stepEnabled[k] && at.stepEnabled[old] ? at.intonation[old] : Detect::StepIntonation{};
    }
    // Every entry with these steps and tonic, as the detector names a candidate.
    c.numEntries = 0;
    for (int other = 0; other < catalogueSize && c.numEntries < Detect::maxNamesPerCandidate; ++other)
        if (entrySteps (catalogue[other]) == steps && entryTonicStep (catalogue[other]) == entryTonicStep (e))
            c.entries[c.numEntries++] = other;
    return c;
}

int MaqamTimeline::principalEntry (const Detect::Candidate& c, std::uint32_t sung, double gridCents) const
{
    const auto mine = absoluteSet (c, gridCents);
    const int tonic = quarterToneAbove (c.tonicCents, gridCents);
    const auto jins = lowerJins (tonic);
    for (int e = 0; e < c.entries[0]; ++e)
    {
        const auto steps =
            ScaleKeys::rotate (entrySteps (catalogue[e]), tonic - entryTonicStep (catalogue[e]));
        if ((steps & jins) == (mine & jins) && (steps & sung) == (mine & sung))
            return e;
    }
    return c.entries[0];
}

void MaqamTimeline::nameBySungSteps (Section& s, const float* stepMass, const Detect::Candidate& take,
                                     double gridCents) const
{
    if (!s.named || s.candidate.numEntries == 0)
        return;
    const auto sung = ScaleKeys::stepsHolding (stepMass, sungShare);
    // The whole take's maqam, if it corrects every note sung here as the section's own does.
    const bool sameTonic =
        std::abs (std::remainder (take.tonicCents - s.candidate.tonicCents, 1200.0)) <= 25.0;
    const int entry =
        sameTonic && (absoluteSet (take, gridCents) & sung) == (absoluteSet (s.candidate, gridCents) & sung)
            ? take.entries[0]
            : principalEntry (s.candidate, sung, gridCents);
    if (entry != s.candidate.entries[0])
        s.candidate = asEntry (entry, s.candidate);
}

const std::vector<MaqamTimeline::Section>& MaqamTimeline::finish (const Detect::Result& whole)
{
    result.clear();
    why.clear();
    if (whole.numCandidates == 0 || hz.empty())
        return result;
    const auto total = (std::int64_t) hz.size();
    const double takeSeconds = (double) total / perSecond;
    auto wholeSection = [&] (const std::string& reason) -> const std::vector<Section>&
    {
        Section s;
        s.endAnalysis = total;
        s.endSeconds = takeSeconds;
        s.candidate = whole.candidates[0];
        s.uncertain = whole.uncertain;
        s.stableSeconds = whole.stableSeconds;
        result = {s};
        why = reason;
        return result;
    };
    if (takeSeconds < 2.0 * minSectionSeconds)
        return wholeSection ("the take is shorter than two sections of " +
                             std::to_string ((int) minSectionSeconds) + " s");

    // The singer's grid, from the whole take's tuning.
    const auto& top = whole.candidates[0];
    const double gridCents = std::remainder (1200.0 * std::log2 (top.tuningHz / 440.0), 100.0);

    ScaleKeys keys;
    keys.prepare (catalogue, catalogueSize);
    PhraseSplitter splitter;
    splitter.prepare (perSecond);
    std::vector<float> ll, binned (ScaleKeys::bins);
    std::vector<std::int64_t> firsts, lasts;
    std::vector<float> stepMass; // per phrase, its stable pitch on each step of the grid
    auto take = [&]
    {
        const auto& p = splitter.phrase();
        if (p.stableSeconds <= 0.0)
            return;
        ScaleKeys::gather (p.pitchClass.data(), gridCents, binned.data());
        stepMass.resize (stepMass.size() + Detect::numSteps);
        ScaleKeys::massOnSteps (binned.data(), stepMass.data() + stepMass.size() - Detect::numSteps);
        for (int k = 0; k < keys.numKeys(); ++k)
            ll.push_back ((float) keys.logLikelihood (k, binned.data()));
        firsts.push_back (p.firstAnalysis);
        lasts.push_back (p.lastAnalysis);
    };
    for (size_t i = 0; i < hz.size(); ++i)
        if (splitter.push (hz[i], confidence[i]))
            take();
    if (splitter.finish())
        take();

    // Cuts in the middle of each rest between phrases; the take's ends outside.
    const int phrases = (int) firsts.size();
    std::vector<std::int64_t> cutAnalyses ((size_t) phrases + 1, 0);
    std::vector<double> cutSeconds ((size_t) phrases + 1, 0.0);
    cutAnalyses[(size_t) phrases] = total;
    for (int u = 1; u < phrases; ++u)
        cutAnalyses[(size_t) u] = (lasts[(size_t) u - 1] + 1 + firsts[(size_t) u]) / 2;
    for (int u = 0; u <= phrases; ++u)
        cutSeconds[(size_t) u] = (double) cutAnalyses[(size_t) u] / perSecond;

    // The whole take's maqam as a musician names it, by the steps sung in the whole take.
    float takeSteps[Detect::numSteps]{};
    for (size_t i = 0; i < stepMass.size(); ++i)
        takeSteps[i % Detect::numSteps] += stepMass[i];
    const auto takeMaqam =
        asEntry (principalEntry (top, ScaleKeys::stepsHolding (takeSteps, sungShare), gridCents), top);

    const int home = keys.keyOf (absoluteSet (top, gridCents));
    SectionFollower costs;
    costs.switchSeconds = switchSeconds;
    // One phrase speaks against the whole take's scale for at most one change: a section must be
    // preferred phrase after phrase, not carried by one or two.
    if (home >= 0)
    {
        const double cap = costs.switchCost();
        const auto n = (size_t) keys.numKeys();
        for (size_t u = 0; u < (size_t) phrases; ++u)
        {
            const float base = ll[u * n + (size_t) home];
            for (size_t k = 0; k < n; ++k)
                ll[u * n + k] = std::min (ll[u * n + k], base + (float) cap);
        }
    }
    const auto cut =
        SectionSegmenter::segment (cutSeconds, ll, keys.numKeys(), costs.switchCost(), minSectionSeconds);
    if (cut.size() <= 1)
        return wholeSection ("");

    // Each section named by the detector; neighbours in the same maqam on the same tonic joined.
    std::vector<std::int64_t> bounds;
    std::vector<int> boundPhrases;
    for (const auto& c : cut)
    {
        bounds.push_back (cutAnalyses[(size_t) c.firstPhrase]);
        boundPhrases.push_back (c.firstPhrase);
    }
    bounds.push_back (total);
    boundPhrases.push_back (phrases);
    auto detectNamed = [&] (size_t s, Detect::Result& heardThere)
    {
        auto section = detectSection (bounds[s], bounds[s + 1], s + 2 == bounds.size(), whole, heardThere);
        float sectionSteps[Detect::numSteps]{};
        for (int u = boundPhrases[s]; u < boundPhrases[s + 1]; ++u)
            for (int q = 0; q < Detect::numSteps; ++q)
                sectionSteps[q] += stepMass[(size_t) u * Detect::numSteps + (size_t) q];
        nameBySungSteps (section, sectionSteps, takeMaqam, gridCents);
        return section;
    };
    result.clear();
    std::vector<Detect::Result> heard;
    for (size_t s = 0; s + 1 < bounds.size(); ++s)
    {
        heard.emplace_back();
        result.push_back (detectNamed (s, heard.back()));
    }
    // A section that its own detection cannot tell from a neighbour's maqam (it ranks that maqam within
    // the confidences' softmax width of its best) has not beaten the maqam around it: it is that maqam.
    const double spread = MaqamDetector().confidenceSpread;
    auto holds = [&] (const Detect::Result& r, const Detect::Candidate& around)
    {
        for (int i = 0; i < r.numCandidates; ++i)
            if (r.candidates[i].score >= r.candidates[0].score - spread &&
                sameFamily (r.candidates[i], around, gridCents))
                return true;
        return false;
    };
    for (;;)
    {
        // Neighbours named alike join first, then a section that does not beat a neighbour.
        size_t join = result.size();
        for (size_t s = 0; s + 1 < result.size() && join == result.size(); ++s)
            if (sameFamily (result[s].candidate, result[s + 1].candidate, gridCents))
                join = s;
        for (size_t s = 0; s < result.size() && join == result.size(); ++s)
        {
            if (s > 0 && holds (heard[s], result[s - 1].candidate))
                join = s - 1;
            else if (s + 1 < result.size() && holds (heard[s], result[s + 1].candidate))
                join = s;
        }
        if (join == result.size())
            break;
        bounds.erase (bounds.begin() + (std::ptrdiff_t) join + 1);
        boundPhrases.erase (boundPhrases.begin() + (std::ptrdiff_t) join + 1);
        result.erase (result.begin() + (std::ptrdiff_t) join + 1);
        heard.erase (heard.begin() + (std::ptrdiff_t) join + 1);
        result[join] = detectNamed (join, heard[join]);
    }
    if (result.size() == 1)
        return wholeSection ("");
    return result;
}
