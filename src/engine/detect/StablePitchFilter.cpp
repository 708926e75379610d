#include "engine/detect/StablePitchFilter.h"

#include "engine/detect/DetectTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double maxStableSpanCents = 130.0; // vibrato up to about +-60 cents still counts as one pitch
constexpr double noteToleranceCents = 60.0;
constexpr double maxOrnamentSpanCents = 250.0; // a trill of a whole tone, or +-120 cents
constexpr double ornamentHalvesCents = 25.0;   // a glide's halves differ more
constexpr int ornamentCrossings = 3;           // a swing and a half at least
constexpr double descentCents = 50.0;          // a resting note reached from this much higher
constexpr double closingHeldSeconds = 2.0;     // a note of the close counts at most this long
constexpr double closingHalfLifeSeconds = 4.0; // and half as much for every this long before the last
constexpr double lastNoteSeconds = 0.3;        // the last note's extra weight
constexpr double samePitchCents = 50.0;        // notes of the close this near share their weight
} // namespace

void StablePitchFilter::prepare (double analysesPerSecond)
{
    perSecond = std::max (1.0, analysesPerSecond);
    windowSize = std::clamp ((int) std::lround (0.15 * perSecond), 3, 512);
    restAnalyses = std::max (1, (int) std::lround (0.3 * perSecond));
    maxRestGap = std::max (1, (int) std::lround (0.2 * perSecond));
    minNoteAnalyses = std::max (1, (int) std::lround (0.2 * perSecond));
    edgeAnalyses = std::max (1, (int) std::lround (0.1 * perSecond));
    bodyAnalyses = std::max (1, (int) std::lround (0.5 * perSecond));
    recent.assign ((size_t) edgeAnalyses, 0.0);
    window.assign ((size_t) windowSize, std::numeric_limits<double>::quiet_NaN());
    wide.assign ((size_t) (2 * windowSize), std::numeric_limits<double>::quiet_NaN());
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
    std::fill (wide.begin(), wide.end(), std::numeric_limits<double>::quiet_NaN());
    windowPos = 0;
    widePos = 0;
    unvoicedInWide = (int) wide.size();
    lowest.size = highest.size = 0;
    prefixValid = 0;
    recentPos = 0;
    unvoicedInWindow = windowSize;
    index = 0;
    unvoicedRun = 0;
    current = {};
    last = {};
    restReported = true;
    recentNotesPos = numRecentNotes = numClosing = 0;
}

StablePitchFilter::Output StablePitchFilter::push (double hz, double confidence)
{
    Output out;
    // Written so that NaN fails every test: any double is either a plausible pitch or unvoiced.
    const bool voiced = hz >= minHz && hz <= maxHz && confidence >= minConfidence;
    const double cents =
        voiced ? 1200.0 * std::log2 (hz / Detect::c0Hz) : std::numeric_limits<double>::quiet_NaN();

    const double leaving = window[(size_t) windowPos];
    unvoicedInWindow += (std::isnan (cents) ? 1 : 0) - (std::isnan (leaving) ? 1 : 0);
    window[(size_t) windowPos] = cents;
    prefixValid = std::min (prefixValid, windowPos);
    windowPos = windowPos + 1 == windowSize ? 0 : windowPos + 1;
    ++index;
    const double leavingWide = wide[(size_t) widePos];
    unvoicedInWide += (std::isnan (cents) ? 1 : 0) - (std::isnan (leavingWide) ? 1 : 0);
    wide[(size_t) widePos] = cents;
    widePos = widePos + 1 == (int) wide.size() ? 0 : widePos + 1;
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
    if (!out.stable && unvoicedInWide == 0)
        out.stable = ornamentCentre (out.stableCents);

    if (out.stable)
    {
        if (current.count > 0 && std::abs (out.stableCents - current.meanCents()) > noteToleranceCents)
            closeCurrentNote (out);
        if (current.count == 0 && last.count > 0)
        {
            current.previousCents = last.heldCents;
            current.hasPrevious = true;
        }
        current.sumCents += out.stableCents;
        if (current.count < edgeAnalyses)
            current.headCents += out.stableCents;
        else if (current.count < edgeAnalyses + bodyAnalyses)
        {
            current.bodyCents += out.stableCents;
            ++current.bodyCount;
        }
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
            out.restingDescended = rest.restingDescended;
        }
    }
    return out;
}

bool StablePitchFilter::ornamentCentre (double& centre) const
{
    // Oldest first: the ring from widePos on. Only reached when the narrow window was unstable.
    const int n = (int) wide.size();
    double sum = 0.0, firstHalf = 0.0, lo = wide[0], hi = wide[0];
    for (int i = 0; i < n; ++i)
    {
        const double c = wide[(size_t) ((widePos + i) % n)];
        sum += c;
        if (i < n / 2)
            firstHalf += c;
        lo = std::min (lo, c);
        hi = std::max (hi, c);
    }
    if (hi - lo >= maxOrnamentSpanCents)
        return false;
    const double mean = sum / n;
    const double firstMean = firstHalf / (n / 2), secondMean = (sum - firstHalf) / (n - n / 2);
    if (std::abs (firstMean - secondMean) > ornamentHalvesCents)
        return false;
    int crossings = 0;
    bool above = wide[(size_t) widePos] > mean;
    for (int i = 1; i < n; ++i)
    {
        const bool now = wide[(size_t) ((widePos + i) % n)] > mean;
        crossings += now != above ? 1 : 0;
        above = now;
    }
    if (crossings < ornamentCrossings)
        return false;
    centre = mean;
    return true;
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
    const bool sounding = current.count > 0;
    if (sounding)
        closeCurrentNote (out);
    // The final note counts even when the take is cut a little after it, but not after a long silence
    // that already reported it.
    if (!restReported && last.count >= minNoteAnalyses && index - last.lastIndex <= restAnalyses)
    {
        const Output rest = restingOutput (last, perSecond);
        out.resting = true;
        out.restingCents = rest.restingCents;
        out.restingSeconds = rest.restingSeconds;
        out.restingDescended = rest.restingDescended;
    }
    restReported = true;
    gatherClosing (out);
    return out;
}

void StablePitchFilter::gatherClosing (Output& out)
{
    numClosing = 0;
    if (numRecentNotes == 0)
        return;
    const auto& newest = recentNotes[(recentNotesPos + maxClosingNotes - 1) % maxClosingNotes];
    for (int i = numRecentNotes; i >= 1; --i) // oldest first
    {
        const auto& n = recentNotes[(recentNotesPos + maxClosingNotes - i) % maxClosingNotes];
        const double before = (double) (newest.lastIndex - n.lastIndex) / perSecond;
        if (before > closingSeconds)
            continue;
        closing[numClosing++] = {n.cents, std::min (n.seconds, closingHeldSeconds) *
                                                  std::exp2 (-before / closingHalfLifeSeconds) +
                                              (i == 1 ? lastNoteSeconds : 0.0)};
    }
    // The final: the note whose pitch class gathers the most weight of the close.
    double most = -1.0;
    for (int i = 0; i < numClosing; ++i)
    {
        double support = 0.0;
        for (int j = 0; j < numClosing; ++j)
            if (std::abs (std::remainder (closing[j].cents - closing[i].cents, 1200.0)) <= samePitchCents)
                support += closing[j].weight;
        if (support > most)
        {
            most = support;
            out.finalCents = closing[i].cents;
        }
    }
    // Its pitch: the weighted mean of the notes that share it, in the octave of the heaviest one.
    double sum = 0.0;
    for (int j = 0; j < numClosing; ++j)
    {
        const double apart = std::remainder (closing[j].cents - out.finalCents, 1200.0);
        if (std::abs (apart) <= samePitchCents)
            sum += closing[j].weight * apart;
    }
    out.finalCents += sum / most;
    out.finalNote = true;
    out.finalSeconds = most;
    out.finalReleased = index - last.lastIndex > edgeAnalyses;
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
    if (current.count >= minNoteAnalyses)
    {
        recentNotes[recentNotesPos] = {restingOutput (current, perSecond).restingCents, out.noteSeconds,
                                       current.lastIndex};
        recentNotesPos = (recentNotesPos + 1) % maxClosingNotes;
        numRecentNotes = std::min (numRecentNotes + 1, maxClosingNotes);
    }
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
    out.restingCents =
        note.bodyCount >= std::max (1, note.count / 8) ? note.bodyCents / note.bodyCount : note.heldCents;
    out.restingSeconds = note.count / perSecond;
    out.restingDescended = note.hasPrevious && note.previousCents > note.heldCents + descentCents;
    return out;
}
