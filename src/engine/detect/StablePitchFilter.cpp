#include "engine/detect/StablePitchFilter.h"

#include "engine/detect/DetectTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double maxStableSpanCents = 130.0; // vibrato up to about +-60 cents still counts as one pitch
constexpr double noteToleranceCents = 60.0;
} // namespace

void StablePitchFilter::prepare (double analysesPerSecond)
{
    perSecond = std::max (1.0, analysesPerSecond);
    windowSize = std::clamp ((int) std::lround (0.15 * perSecond), 3, 512);
    restAnalyses = std::max (1, (int) std::lround (0.3 * perSecond));
    maxRestGap = std::max (1, (int) std::lround (0.2 * perSecond));
    minNoteAnalyses = std::max (1, (int) std::lround (0.2 * perSecond));
    edgeAnalyses = std::max (1, (int) std::lround (0.1 * perSecond));
    recent.assign ((size_t) edgeAnalyses, 0.0);
    window.assign ((size_t) windowSize, std::numeric_limits<double>::quiet_NaN());
    for (auto* c : {&lowest, &highest})
    {
        c->indices.assign ((size_t) windowSize, 0);
        c->cents.assign ((size_t) windowSize, 0.0);
    }
    prefixSums.assign ((size_t) windowSize, 0.0);
    reset();
}

void StablePitchFilter::reset()
{
    std::fill (window.begin(), window.end(), std::numeric_limits<double>::quiet_NaN());
    windowPos = 0;
    lowest.size = highest.size = 0;
    prefixValid = 0;
    recentPos = 0;
    unvoicedInWindow = windowSize;
    index = 0;
    unvoicedRun = 0;
    current = {};
    last = {};
    restReported = true;
}

StablePitchFilter::Output StablePitchFilter::push (double hz, double confidence)
{
    Output out;
    const bool voiced = std::isfinite (hz) && hz > 0.0 && confidence >= minConfidence;
    const double cents =
        voiced ? 1200.0 * std::log2 (hz / Detect::c0Hz) : std::numeric_limits<double>::quiet_NaN();

    const double leaving = window[(size_t) windowPos];
    unvoicedInWindow += (std::isnan (cents) ? 1 : 0) - (std::isnan (leaving) ? 1 : 0);
    window[(size_t) windowPos] = cents;
    prefixValid = std::min (prefixValid, windowPos);
    windowPos = windowPos + 1 == windowSize ? 0 : windowPos + 1;
    ++index;
    if (std::isnan (cents))
        lowest.size = highest.size = 0; // nothing before it can be the extreme of a voiced window
    else
    {
        admit (lowest, cents, [] (double older, double newer) { return older >= newer; });
        admit (highest, cents, [] (double older, double newer) { return older <= newer; });
    }

    if (unvoicedInWindow == 0)
    {
        const double lo = lowest.cents[(size_t) lowest.head];
        const double hi = highest.cents[(size_t) highest.head];
        if (hi - lo < maxStableSpanCents)
        {
            out.stable = true;
            out.stableCents = windowSum() / windowSize;
        }
    }

    if (out.stable)
    {
        if (current.count > 0 && std::abs (out.stableCents - current.meanCents()) > noteToleranceCents)
            closeCurrentNote (out);
        current.sumCents += out.stableCents;
        if (current.count < edgeAnalyses)
            current.headCents += out.stableCents;
        recent[(size_t) recentPos] = out.stableCents;
        recentPos = recentPos + 1 == edgeAnalyses ? 0 : recentPos + 1;
        ++current.count;
        current.lastIndex = index;
    }
    else if (current.count > 0)
    {
        closeCurrentNote (out);
    }

    // A silence long enough to end a phrase: the note held just before it is a resting note.
    unvoicedRun = voiced ? 0 : unvoicedRun + 1;
    if (unvoicedRun == restAnalyses && !restReported)
    {
        restReported = true;
        const long long silenceStart = index - restAnalyses;
        if (last.count >= minNoteAnalyses && silenceStart - last.lastIndex <= maxRestGap)
        {
            const Output rest = restingOutput (last, perSecond);
            out.resting = true;
            out.restingCents = rest.restingCents;
            out.restingSeconds = rest.restingSeconds;
        }
    }
    return out;
}

template <typename Replaces>
void StablePitchFilter::admit (Candidates& c, double cents, Replaces replaces)
{
    // The newest analysis outlives every older one it replaces; the oldest leaves with the window.
    while (c.size > 0 && replaces (c.cents[(size_t) c.slot (c.size - 1, windowSize)], cents))
        --c.size;
    if (c.size > 0 && c.indices[(size_t) c.head] <= index - windowSize)
    {
        c.head = c.slot (1, windowSize);
        --c.size;
    }
    const auto newest = (size_t) c.slot (c.size++, windowSize);
    c.indices[newest] = index;
    c.cents[newest] = cents;
}

double StablePitchFilter::windowSum()
{
    // Only the sums from the last rewritten place on are redone (half the window, on average).
    double sum = prefixValid == 0 ? 0.0 : prefixSums[(size_t) (prefixValid - 1)];
    for (int i = prefixValid; i < windowSize; ++i)
    {
        sum += window[(size_t) i];
        prefixSums[(size_t) i] = sum;
    }
    prefixValid = windowSize;
    return prefixSums[(size_t) (windowSize - 1)];
}

StablePitchFilter::Output StablePitchFilter::finishTake()
{
    Output out;
    if (current.count > 0)
        closeCurrentNote (out);
    // The final note counts even when the take is cut a little after it, but not after a long silence
    // that already reported it.
    if (!restReported && last.count >= minNoteAnalyses && index - last.lastIndex <= restAnalyses)
    {
        const Output rest = restingOutput (last, perSecond);
        out.resting = true;
        out.restingCents = rest.restingCents;
        out.restingSeconds = rest.restingSeconds;
    }
    restReported = true;
    return out;
}

void StablePitchFilter::closeCurrentNote (Output& out)
{
    current.heldCents = current.meanCents();
    if (current.count >= 4 * edgeAnalyses)
    {
        double tail = 0.0;
        for (double c : recent) // all from this note: it is longer than the ring
            tail += c;
        current.heldCents =
            (current.sumCents - current.headCents - tail) / (current.count - 2 * edgeAnalyses);
    }
    out.noteEnded = true;
    out.noteCents = current.heldCents;
    out.noteSeconds = current.count / perSecond;
    // Short fragments (ornaments, the stable part of a glide) do not replace the last real note.
    if (current.count >= minNoteAnalyses || last.count < minNoteAnalyses ||
        current.lastIndex - last.lastIndex > maxRestGap)
    {
        last = current;
        restReported = false;
    }
    current = {};
}

StablePitchFilter::Output StablePitchFilter::restingOutput (const Note& note, double perSecond)
{
    Output out;
    out.resting = true;
    out.restingCents = note.heldCents;
    out.restingSeconds = note.count / perSecond;
    return out;
}
