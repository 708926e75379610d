#include "editor/graph/GridLabelLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace GridLabelLayout
{
namespace
{
/** A name taken so far: the rows its centre may take, and the row it has. */
struct Taken
{
    int index = 0;
    float lo = 0.0f, hi = 0.0f; ///< the rows its centre may take
    float want = 0.0f;          ///< its line's row, within [lo, hi]
    float y = 0.0f;
};

/** Names sorted by where they may go, taken as one column: true when each can sit in its own rows with
    no two closer than height; then each gets the row nearest its line that keeps the rest possible. */
bool fitColumn (Taken* names, int n, float height) noexcept
{
    float lowest[maxLabels], highest[maxLabels];
    for (int i = 0; i < n; ++i)
    {
        lowest[i] = i == 0 ? names[i].lo : std::max (names[i].lo, lowest[i - 1] + height);
        if (lowest[i] > names[i].hi)
            return false;
    }
    for (int i = n - 1; i >= 0; --i)
        highest[i] = i == n - 1 ? names[i].hi : std::min (names[i].hi, highest[i + 1] - height);
    float previous = -std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i)
    {
        // highest[i] >= lowest[i], and previous <= highest[i - 1] <= highest[i] - height.
        names[i].y = std::clamp (names[i].want, std::max (lowest[i], previous + height), highest[i]);
        previous = names[i].y;
    }
    return true;
}

/** Adds a name to the column if it fits with those there (keeping them sorted); false leaves the column
    as it was. */
bool tryAdd (Taken* column, int& n, const Taken& name, float height) noexcept
{
    const float centre = 0.5f * (name.lo + name.hi);
    int at = n;
    while (at > 0 && 0.5f * (column[at - 1].lo + column[at - 1].hi) > centre)
        --at;
    std::copy_backward (column + at, column + n, column + n + 1);
    column[at] = name;
    ++n;
    if (fitColumn (column, n, height))
        return true;
    std::copy (column + at + 1, column + n, column + at);
    --n;
    return false;
}
} // namespace

int place (const Wish* wishes, int count, const Room& room, float* shownY) noexcept
{
    count = std::clamp (count, 0, maxLabels);
    for (int i = 0; i < count; ++i)
        shownY[i] = std::numeric_limits<float>::quiet_NaN();
    const float h = room.height;
    const float first = room.top + 0.5f * h, last = room.bottom - 0.5f * h; // where a centre may be
    if (!(h > 0.0f) || !(first <= last))
        return 0;

    auto window = [&] (int i, float reach)
    {
        Taken t;
        t.index = i;
        t.lo = std::clamp (wishes[i].y - reach, first, last);
        t.hi = std::clamp (wishes[i].y + reach, first, last);
        t.want = std::clamp (wishes[i].y, first, last);
        return t;
    };

    Taken column[maxLabels];
    int n = 0;

    // The names that must be read, first: among themselves they may move twice a name's height (at most
    // half of one unless they are pressed against an edge).
    for (int i = 0; i < count; ++i)
        if (wishes[i].always && std::isfinite (wishes[i].y))
            tryAdd (column, n, window (i, 2.0f * h), h);
    for (int k = 0; k < n; ++k) // from now on they stay where they are
        column[k].lo = column[k].hi = column[k].want = column[k].y;

    // The others by priority, then by nearness to the focus, then in order.
    int order[maxLabels];
    int numOrdinary = 0;
    for (int i = 0; i < count; ++i)
        if (!wishes[i].always && std::isfinite (wishes[i].y) && wishes[i].y >= room.top &&
            wishes[i].y <= room.bottom)
            order[numOrdinary++] = i;
    auto before = [&] (int a, int b)
    {
        if (wishes[a].priority != wishes[b].priority)
            return wishes[a].priority > wishes[b].priority;
        return std::abs (wishes[a].y - room.focusY) < std::abs (wishes[b].y - room.focusY);
    };
    for (int k = 1; k < numOrdinary; ++k) // an insertion sort: std::stable_sort may allocate
        for (int j = k; j > 0 && before (order[j], order[j - 1]); --j)
            std::swap (order[j], order[j - 1]);
    const float nudge = std::max (0.0f, room.nudge);
    for (int k = 0; k < numOrdinary; ++k)
        tryAdd (column, n, window (order[k], nudge), h);

    for (int k = 0; k < n; ++k)
        shownY[column[k].index] = column[k].y;
    return n;
}
} // namespace GridLabelLayout
