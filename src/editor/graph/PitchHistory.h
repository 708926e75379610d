#pragma once

#include "core/graph/PitchRecord.h"

#include <array>
#include <cstddef>
#include <cstdint>

/** One analysis as the graph keeps it: checked, with the corrected pitch worked out. */
struct PitchPoint
{
    double seconds = 0.0;
    float detectedHz = 0.0f;  ///< > 0 only when voiced
    float correctedHz = 0.0f; ///< detectedHz x the engine's ratio; > 0 only when voiced
    std::int16_t targetStep = -1;
    bool voiced = false;
};

/** The editor's fixed-size ring of the latest analyses (message thread only). The newest point's time
    is "now": the graph shows the windowSeconds before it, newest at the right edge, so a stopped
    engine leaves the picture standing instead of scrolling it away. */
class PitchHistory
{
public:
    static constexpr int capacity = 4096; ///< about 12 s at one analysis every 3 ms
    static constexpr double windowSeconds = 6.0;
    static constexpr double lowestHz = 20.0; ///< pitches outside this band count as unvoiced
    static constexpr double highestHz = 5000.0;

    /** Adds one analysis. A pitch outside [lowestHz, highestHz], a ratio outside [0.25, 4] or anything
        not finite makes the point unvoiced; a time that is not finite drops it. A time more than a
        millisecond older than the newest (the engine was prepared again) starts the history anew. */
    void add (const PitchRecord& record) noexcept;

    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }
    bool empty() const noexcept { return count == 0; }

    /** Point i, 0 = the oldest kept; i must be in [0, size()). */
    const PitchPoint& fromOldest (int i) const noexcept
    {
        return points[(std::size_t) ((head + capacity - count + i) % capacity)];
    }

    /** Time of the newest point; 0 when empty. */
    double newestSeconds() const noexcept { return count > 0 ? fromOldest (count - 1).seconds : 0.0; }

    /** Index of the oldest point not older than `seconds` before the newest (size() when empty). */
    int firstWithin (double seconds) const noexcept;

    /** Horizontal position of a time: now at right, now - windowSeconds at left, linear between. */
    static double xOf (double seconds, double nowSeconds, double left, double right) noexcept
    {
        return right - (nowSeconds - seconds) / windowSeconds * (right - left);
    }

private:
    std::array<PitchPoint, capacity> points{};
    int head = 0; ///< where the next point goes
    int count = 0;
};
