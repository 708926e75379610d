/*
 * Cuts the analysis stream into phrases. Each analysis goes through the stable-pitch filter; the
 * first voiced analysis opens a phrase, and while it is open, stable pitch adds seconds to its
 * 1-cent pitch-class bins. The last resting note seen becomes the ending. The phrase closes when
 * the silence reaches restAnalyses, or at finish(), and is copied into closed, so call prepare()
 * before push(), and read phrase() right after push() or finish() returns true.
 */
#include "engine/detect/timeline/PhraseSplitter.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double longestEndingSeconds = 2.0; // as the detector: a very long note is worth no more
constexpr double halfCloseWeight = 0.5;      // an ending reached from below is often a half close

// std::fmod keeps the sign, so negative cents are lifted into [0, 1200): -50 gives 1150.
double pitchClassOf (double absoluteCents)
{
    const double c = std::fmod (absoluteCents, 1200.0);
    return c < 0.0 ? c + 1200.0 : c;
}
} // namespace

void PhraseSplitter::prepare (double analysesPerSecond)
{
    perSecond = std::max (1.0, analysesPerSecond);
    filter.prepare (perSecond);
    // At least one analysis; at 333 per second, 0.3 s rounds to 100.
    restAnalyses = std::max (1L, std::lround (restSeconds * perSecond));
    current.pitchClass.assign (1200, 0.0f);
    closed.pitchClass.assign (1200, 0.0f);
    reset();
}

void PhraseSplitter::reset()
{
    filter.reset();
    index = 0;
    // Starting the silence count full makes resting() true before any voice.
    unvoicedRun = restAnalyses;
    open = false;
    std::fill (current.pitchClass.begin(), current.pitchClass.end(), 0.0f);
    current.stableSeconds = 0.0;
    current.rested = false;
}

bool PhraseSplitter::push (double hz, double confidence)
{
    const auto out = filter.push (hz, confidence);
    const bool voiced = hz >= StablePitchFilter::minHz && hz <= StablePitchFilter::maxHz &&
                        confidence >= StablePitchFilter::minConfidence;
    const std::int64_t at = index++;
    if (voiced)
    {
        if (!open)
        {
            open = true;
            current.firstAnalysis = at;
        }
        current.lastAnalysis = at;
        unvoicedRun = 0;
    }
    else
        ++unvoicedRun;

    if (out.stable && open)
    {
        // The clamp catches a pitch class that rounds up to exactly 1200.0.
        const auto bin = (size_t) std::min (1199.0, std::floor (pitchClassOf (out.stableCents)));
        current.pitchClass[bin] += (float) (1.0 / perSecond);
        current.stableSeconds += 1.0 / perSecond;
    }
    // Each new resting note overwrites the previous one, so the phrase keeps its last ending.
    if (out.resting && open)
        noteEnding (out);
    // The count grows by one per silent analysis, so this holds once per rest; lastAnalysis stays
    // at the last voiced analysis.
    if (open && unvoicedRun == restAnalyses)
    {
        close();
        return true;
    }
    return false;
}

bool PhraseSplitter::finish()
{
    const auto out = filter.finishTake();
    if (!open)
        return false;
    if (out.resting)
        noteEnding (out);
    close();
    return true;
}

void PhraseSplitter::noteEnding (const StablePitchFilter::Output& out)
{
    current.rested = true;
    current.endingCents = pitchClassOf (out.restingCents);
    // A note held 3 s weighs 2 when reached descending, and 1 otherwise.
    current.endingWeight =
        std::min (out.restingSeconds, longestEndingSeconds) * (out.restingDescended ? 1.0 : halfCloseWeight);
}

void PhraseSplitter::close()
{
    // Swapping keeps both buffers allocated; the new current one is cleared for the next phrase.
    std::swap (current.pitchClass, closed.pitchClass);
    closed.firstAnalysis = current.firstAnalysis;
    closed.lastAnalysis = current.lastAnalysis;
    closed.stableSeconds = current.stableSeconds;
    closed.rested = current.rested;
    closed.endingCents = current.endingCents;
    closed.endingWeight = current.endingWeight;
    std::fill (current.pitchClass.begin(), current.pitchClass.end(), 0.0f);
    current.stableSeconds = 0.0;
    current.rested = false;
    open = false;
}
