/*
 * Turns each engine analysis into a checked point and writes it into a fixed ring, overwriting the
 * oldest once the ring is full. Because stored times stay in ascending order, firstWithin can
 * bisect the ring by time to find where a window begins.
 */
#include "editor/graph/PitchHistory.h"

#include <cmath>

void PitchHistory::add (const PitchRecord& record) noexcept
{
    if (!std::isfinite (record.seconds))
        return;
    // A 1 ms tolerance lets equal or slightly jittery times through, while a clearly earlier time
    // restarts the history, which keeps times ascending for the bisection.
    if (count > 0 && record.seconds < newestSeconds() - 0.001)
        clear();

    PitchPoint p;
    p.seconds = record.seconds;
    const double hz = record.detectedHz, ratio = record.ratio;
    const double corrected = hz * ratio;
    p.voiced = record.voiced && hz >= lowestHz && hz <= highestHz && ratio >= 0.25 && ratio <= 4.0 &&
               corrected >= lowestHz && corrected <= highestHz; // NaN fails every comparison
    if (p.voiced)
    {
        p.detectedHz = (float) hz;
        p.correctedHz = (float) corrected;
    }
    p.targetStep = (std::int16_t) (record.targetStep >= 0 && record.targetStep < 24 ? record.targetStep : -1);

    points[(std::size_t) head] = p;
    head = (head + 1) % capacity;
    if (count < capacity)
        ++count;
}

int PitchHistory::firstWithin (double seconds) const noexcept
{
    const double oldest = newestSeconds() - seconds;
    // Times only grow within the ring, so the first one inside is found by bisection.
    int lo = 0, hi = count;
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;
        if (fromOldest (mid).seconds < oldest)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}
