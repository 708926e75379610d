#pragma once

#include <algorithm>
#include <cmath>

/** Refines an extreme found on a grid: the vertex of the parabola through three neighbouring values,
    at -1, 0 and +1. The one helper for every such refinement (tracker lags, splice jumps, scale roots),
    with one set of guards. The caller's type (float or double) is the arithmetic's.

    The vertex is used only when all three values are finite, the middle one is the extreme (not beyond
    a neighbour: a grid border or a search cut short would otherwise extrapolate), and the curvature is
    beyond minCurvature (>= 0, in the values' own units, compared in double: a flat top has no vertex). It
   never lies more than half a step from the middle. Otherwise the middle stands: offset 0, value at. */
namespace ParabolicPeak
{
template <typename T>
struct Vertex
{
    T offset = 0;       ///< where the extreme lies, in steps from the middle: -0.5 .. +0.5
    T value = 0;        ///< the parabola's value there
    bool moved = false; ///< the vertex was used
};

namespace Detail
{
template <typename T>
Vertex<T> vertex (T before, T at, T after, T curvature)
{
    Vertex<T> v;
    // Written as x / (2 c): the same bits as 0.5 x / c, since scaling by 2 is exact.
    v.offset = std::min (std::max ((before - after) / (T (2) * curvature), T (-0.5)), T (0.5));
    v.value = at - (before - after) * (before - after) / (T (8) * curvature);
    v.moved = true;
    return v;
}

template <typename T>
bool allFinite (T before, T at, T after)
{
    return std::isfinite (before) && std::isfinite (at) && std::isfinite (after);
}
} // namespace Detail

/** The minimum near the middle of three values. */
template <typename T>
Vertex<T> minimum (T before, T at, T after, double minCurvature)
{
    const T curvature = before + after - T (2) * at;
    if (!Detail::allFinite (before, at, after) || at > before || at > after ||
        !((double) curvature > minCurvature))
        return {T (0), at, false};
    return Detail::vertex (before, at, after, curvature);
}

/** The maximum near the middle of three values. */
template <typename T>
Vertex<T> maximum (T before, T at, T after, double minCurvature)
{
    const T curvature = before + after - T (2) * at;
    if (!Detail::allFinite (before, at, after) || at < before || at < after ||
        !((double) curvature < -minCurvature))
        return {T (0), at, false};
    return Detail::vertex (before, at, after, curvature);
}
} // namespace ParabolicPeak
