#include "engine/natural/TakeNotes.h"

#include <algorithm>
#include <cmath>

namespace
{
// A vibrato of +-60 cents stays within reach of its note; a semitone trill's other note (100 cents) does not.
constexpr double noteReachCents = 80.0;
// Beyond reach this long is a new note (a trill's note at 8 Hz is held about 40 ms).
constexpr double noteConfirmSeconds = 0.03;
// A break in the voice longer than the engine's release...
constexpr double noteReleaseSeconds = 0.025;
// ...after which the voice comes back beyond reach is a new note; any break longer than this ends the note.
constexpr double noteBreakSeconds = 0.05;
constexpr double noteCycleSeconds = 1.0 / 5.5;
constexpr double shortestNoteSeconds = 0.1;
// A +-60 cent vibrato at 7 Hz moves 2640 cents a second at most; a glide between notes moves faster.
constexpr double takeGlideCentsPerSecond = 3500.0, takeGlideSeconds = 0.006;
// A short stretch is a move into or out of a note (not a note of its own) when it covers this much...
constexpr double moveLeastCents = 30.0;
// ...and its net move is nearly all of its range, with most of its steps going that way.
constexpr double moveNetShare = 0.85, moveStepShare = 0.7;
// ...and it holds no pitch: fewer than this share of its readings lie this close to their median.
constexpr double heldWithinCents = 6.0, heldShare = 0.35;
// The means of the cycles either side of a point in a note differ this much: two notes (a quarter tone is 50
// cents; the mean of a cycle of a +-60 cent, 7 Hz vibrato over a 5.5 Hz cycle strays by 11 cents).
constexpr double levelChangeCents = 40.0;

int readingsOver (double seconds, double rate)
{
    return std::max (1, (int) std::lround (seconds * rate));
}

double medianInPlace (std::vector<float>& v)
{
    const auto mid = v.begin() + (long) v.size() / 2;
    std::nth_element (v.begin(), mid, v.end());
    return *mid;
}

/** The median of the voiced readings in [first, last] that are not excluded; with none, of all voiced. */
double spanMedian (const std::vector<TakeNotes::Reading>& r, const std::vector<bool>& excluded, int first,
                   int last, std::vector<float>& scratch)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        scratch.clear();
        for (int k = first; k <= last; ++k)
            if (r[(size_t) k].voiced && (pass == 1 || !excluded[(size_t) k]))
                scratch.push_back (r[(size_t) k].cents);
        if (!scratch.empty())
            return medianInPlace (scratch);
    }
    return r[(size_t) first].cents;
}

/** Where the mean of a cycle of readings before a point differs most from the mean of a cycle after it, half
    a cycle away on either side (so that a slow move between two notes is not averaged into both), when that
    is a change of level (levelChangeCents; a vibrato's cycles differ by a few cents); -1 for none. Readings
    that count toward no centre (glides) are left out of the means. */
int levelChange (const std::vector<TakeNotes::Reading>& r, const std::vector<bool>& glide,
                 const TakeNotes::Span& s, int cycle)
{
    const int gap = cycle / 2, n = s.last - s.first + 1;
    if (n < 2 * (cycle + gap) + gap)
        return -1;
    // Running sums of the readings in use, so that each cycle's mean costs two lookups.
    std::vector<double> sum (1, 0.0), count (1, 0.0), glided (1, 0.0);
    for (int k = s.first; k <= s.last; ++k)
    {
        const bool use = r[(size_t) k].voiced && !glide[(size_t) k];
        sum.push_back (sum.back() + (use ? r[(size_t) k].cents : 0.0));
        count.push_back (count.back() + (use ? 1.0 : 0.0));
        glided.push_back (glided.back() + (glide[(size_t) k] ? 1.0 : 0.0));
    }
    const auto mean = [&] (int from, int to, double& m) // readings [from, to) of the span
    {
        const double n = count[(size_t) to] - count[(size_t) from];
        if (n < 0.5 * (to - from))
            return false;
        m = (sum[(size_t) to] - sum[(size_t) from]) / n;
        return true;
    };
    int best = -1;
    double most = levelChangeCents;
    // The first half cycle of a note is left out (a scoop into it), as are cycles within half a cycle of a
    // glide, which hold its slow tail: a leap that reach has already split, not a change within the note.
    for (int k = cycle + 2 * gap; k + cycle + gap <= n; ++k)
    {
        double before, after;
        if (glided[(size_t) std::min (n, k + cycle + 2 * gap)] == glided[(size_t) (k - cycle - 2 * gap)] &&
            mean (k - cycle - gap, k - gap, before) && mean (k + gap, k + gap + cycle, after) &&
            std::abs (after - before) > most)
        {
            most = std::abs (after - before);
            best = s.first + k;
        }
    }
    return best;
}

/** A stretch that only moves one way: a scoop or a fall, not a note. */
bool onlyMoves (const std::vector<TakeNotes::Reading>& r, const TakeNotes::Span& s)
{
    float lo = r[(size_t) s.first].cents, hi = lo;
    int steps = 0, forward = 0;
    const double net = r[(size_t) s.last].cents - r[(size_t) s.first].cents;
    float previous = r[(size_t) s.first].cents;
    for (int k = s.first + 1; k <= s.last; ++k)
    {
        if (!r[(size_t) k].voiced)
            continue;
        const float c = r[(size_t) k].cents;
        lo = std::min (lo, c);
        hi = std::max (hi, c);
        if (std::abs (c - previous) > 0.5f)
        {
            ++steps;
            forward += (c - previous) * net > 0.0 ? 1 : 0;
        }
        previous = c;
    }
    const double range = hi - lo;
    if (range < moveLeastCents || std::abs (net) < moveNetShare * range || steps == 0 ||
        forward < moveStepShare * steps)
        return false;
    // A note held, however briefly (a trill's), has readings at one pitch; a move passes through its pitches.
    std::vector<float> pitches;
    for (int k = s.first; k <= s.last; ++k)
        if (r[(size_t) k].voiced)
            pitches.push_back (r[(size_t) k].cents);
    const double middle = medianInPlace (pitches);
    int held = 0;
    for (float c : pitches)
        held += std::abs (c - middle) <= heldWithinCents ? 1 : 0;
    return held < heldShare * (double) pitches.size();
}
} // namespace

std::vector<bool> TakeNotes::gliding (const std::vector<Reading>& r, double rate)
{
    const int n = (int) r.size();
    const int span = readingsOver (takeGlideSeconds, rate);
    std::vector<bool> out ((size_t) n, false);
    for (int i = 0; i < n; ++i)
    {
        const int a = std::max (0, i - span), b = std::min (n - 1, i + span);
        if (!r[(size_t) i].voiced || !r[(size_t) a].voiced || !r[(size_t) b].voiced || a == b)
            continue;
        out[(size_t) i] =
            std::abs (r[(size_t) b].cents - r[(size_t) a].cents) / (b - a) * rate > takeGlideCentsPerSecond;
    }
    return out;
}

std::vector<TakeNotes::Span> TakeNotes::find (const std::vector<Reading>& r, double rate)
{
    const int n = (int) r.size();
    const int cycle = readingsOver (noteCycleSeconds, rate),
              confirm = readingsOver (noteConfirmSeconds, rate),
              release = readingsOver (noteReleaseSeconds, rate),
              maxBreak = readingsOver (noteBreakSeconds, rate);
    const auto glide = gliding (r, rate);
    std::vector<bool> excluded = glide; // readings that count toward no reference: glides, excursions
    std::vector<float> scratch;
    scratch.reserve ((size_t) cycle + 1);
    std::vector<Span> spans;

    int i = 0;
    while (i < n)
    {
        while (i < n && !r[(size_t) i].voiced)
            ++i;
        if (i >= n)
            break;
        int first = i, settled = i, lastVoiced = i, farStart = -1, farRun = 0, gap = 0;
        int j = i + 1;
        for (; j < n; ++j)
        {
            if (!r[(size_t) j].voiced)
            {
                if (++gap > maxBreak)
                    break;
                continue;
            }
            const bool afterBreak = gap > release;
            gap = 0;
            // A young note is judged from where its readings settled (the end of the run that made it: not
            // the glide's tail), an older one from its last cycle.
            const double ref = j - first < cycle ? spanMedian (r, excluded, settled, j - 1, scratch)
                                                 : spanMedian (r, excluded, j - cycle, j - 1, scratch);
            const bool far = std::abs (r[(size_t) j].cents - ref) > noteReachCents;
            if (far && afterBreak)
            {
                spans.push_back ({first, lastVoiced});
                first = settled = j;
                farRun = 0;
            }
            else if (far)
            {
                if (farRun++ == 0)
                    farStart = j;
                excluded[(size_t) j] = true;
                if (farRun >= confirm)
                {
                    int last = farStart - 1;
                    while (last > first && !r[(size_t) last].voiced)
                        --last;
                    spans.push_back ({first, last});
                    first = farStart;
                    settled = std::max (farStart, j + 1 - std::max (1, confirm / 3));
                    for (int k = farStart; k <= j; ++k)
                        excluded[(size_t) k] = glide[(size_t) k];
                    farRun = 0;
                }
            }
            else
                farRun = 0;
            lastVoiced = j;
        }
        spans.push_back ({first, lastVoiced});
        i = j;
    }

    // Scoops and falls join the note they move toward (within the same stretch of voice).
    const int minNote = readingsOver (shortestNoteSeconds, rate);
    const auto joined = [&] (const Span& a, const Span& b) { return b.first - a.last <= maxBreak + 1; };
    for (bool merged = true; merged;)
    {
        merged = false;
        for (size_t k = 0; k < spans.size() && spans.size() > 1; ++k)
        {
            const auto s = spans[k];
            if (s.last - s.first + 1 >= minNote || !onlyMoves (r, s))
                continue;
            const float from = r[(size_t) s.first].cents, to = r[(size_t) s.last].cents;
            const bool hasNext = k + 1 < spans.size() && joined (s, spans[k + 1]);
            const bool hasPrevious = k > 0 && joined (spans[k - 1], s);
            if (hasNext)
            {
                const double next = spanMedian (r, glide, spans[k + 1].first, spans[k + 1].last, scratch);
                if (std::abs (to - next) < std::abs (from - next))
                {
                    spans[k + 1].first = s.first;
                    spans.erase (spans.begin() + (long) k);
                    merged = true;
                    break;
                }
            }
            if (hasPrevious)
            {
                const double previous = spanMedian (r, glide, spans[k - 1].first, spans[k - 1].last, scratch);
                if (std::abs (from - previous) < std::abs (to - previous))
                {
                    spans[k - 1].last = s.last;
                    spans.erase (spans.begin() + (long) k);
                    merged = true;
                    break;
                }
            }
        }
    }

    // A change of level within a note that reach did not tell from the vibrato (a change smaller than the
    // vibrato's swing): the means of the cycles either side of it differ, where a vibrato's do not.
    for (size_t k = 0; k < spans.size(); ++k)
    {
        const int at = levelChange (r, glide, spans[k], cycle);
        if (at < 0)
            continue;
        const Span later{at, spans[k].last};
        spans[k].last = at - 1;
        spans.insert (spans.begin() + (long) k + 1, later);
        --k; // the first part may hold another change
    }

    // Each boundary within a stretch of voice moves to where the readings pass halfway between the notes.
    for (size_t k = 0; k + 1 < spans.size(); ++k)
    {
        auto& a = spans[k];
        auto& b = spans[k + 1];
        if (b.first != a.last + 1)
            continue;
        const double ma = spanMedian (r, glide, a.first, a.last, scratch);
        const double mb = spanMedian (r, glide, b.first, b.last, scratch);
        const auto nearerB = [&] (int q)
        { return std::abs (r[(size_t) q].cents - mb) < std::abs (r[(size_t) q].cents - ma); };
        int at = b.first;
        const int limit = 3 * confirm;
        if (!nearerB (at))
            while (at < b.last && at - b.first < limit && !nearerB (at))
                ++at;
        else
            while (at - 1 > a.first && b.first - at < limit && r[(size_t) at - 1].voiced && nearerB (at - 1))
                --at;
        a.last = at - 1;
        b.first = at;
    }
    return spans;
}
