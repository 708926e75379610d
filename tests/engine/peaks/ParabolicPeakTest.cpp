#include "engine/peaks/ParabolicPeak.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// y = curvature / 2 (x - vertex)^2 + value at x = -1, 0, 1: the refinement must give vertex and value back.
struct Parabola
{
    double vertex, value, curvature;
    double at (double x) const { return 0.5 * curvature * (x - vertex) * (x - vertex) + value; }
};
} // namespace

// Three samples of a true parabola give its vertex and value back, for minima and maxima alike, up to
// the half step either side (the middle sample then ties with a neighbour).
TEST (ParabolicPeak, ParabolaSamplesGiveTheirVertexBack)
{
    const Parabola cases[] = {
        {0.0, 0.0, 2.0},   {0.3, 0.1, 2.0},   {-0.2, 5.0, 0.5}, {0.5, -1.0, 4.0},
        {-0.5, 0.25, 1.0}, {0.49, 2.0, 1e-3}, {0.3, 1.0, -2.0}, {-0.45, 0.0, -0.25},
    };
    for (const auto& p : cases)
    {
        SCOPED_TRACE (testing::Message()
                      << "vertex " << p.vertex << ", value " << p.value << ", curvature " << p.curvature);
        const auto v = p.curvature > 0.0 ? ParabolicPeak::minimum (p.at (-1.0), p.at (0.0), p.at (1.0), 0.0)
                                         : ParabolicPeak::maximum (p.at (-1.0), p.at (0.0), p.at (1.0), 0.0);
        EXPECT_TRUE (v.moved);
        EXPECT_NEAR (v.offset, p.vertex, 1e-12);
        EXPECT_NEAR (v.value, p.value, 1e-12);
    }
}

// Where the vertex cannot be trusted, the middle sample stands: offset 0, its own value.
TEST (ParabolicPeak, MiddleStandsWhereThereIsNoTrustworthyVertex)
{
    struct Case
    {
        const char* what;
        double before, at, after, minCurvature;
        bool minimum; // else maximum
    };
    const Case cases[] = {
        {"flat", 1.0, 1.0, 1.0, 0.0, true},
        {"flat top", 1.0, 1.0, 1.0, 0.0, false},
        {"curvature at the threshold", 1.0, 0.5, 1.0, 1.0, true},
        {"curvature below the threshold", -1.0, -0.5, -1.0, 1.5, false},
        {"slope at the lower border", 3.0, 2.0, 1.0, 0.0, true},
        {"slope at the upper border", 1.0, 2.0, 3.0, 0.0, false},
        {"middle above a neighbour, still curved", 0.0, 1.0, 10.0, 0.0, true},
        {"a maximum asked for a minimum", 0.0, 1.0, 0.0, 0.0, true},
        {"a minimum asked for a maximum", 1.0, 0.0, 1.0, 0.0, false},
        {"not a number before", notANumber, 0.0, 1.0, 0.0, true},
        {"not a number after", 1.0, 0.0, notANumber, 0.0, true},
        {"infinite neighbour", infinite, 0.0, 1.0, 0.0, true},
        {"infinite neighbour of a maximum", 0.0, 1.0, -infinite, 0.0, false},
        {"infinite middle", 1.0, -infinite, 1.0, 0.0, true},
    };
    for (const auto& c : cases)
    {
        const auto v = c.minimum ? ParabolicPeak::minimum (c.before, c.at, c.after, c.minCurvature)
                                 : ParabolicPeak::maximum (c.before, c.at, c.after, c.minCurvature);
        EXPECT_FALSE (v.moved) << c.what;
        EXPECT_EQ (v.offset, 0.0) << c.what;
        EXPECT_EQ (v.value, c.at) << c.what;
    }

    // The middle itself not a number: nothing moves.
    const auto v = ParabolicPeak::minimum (1.0, notANumber, 1.0, 0.0);
    EXPECT_FALSE (v.moved);
    EXPECT_EQ (v.offset, 0.0);
}

// The arithmetic runs in the caller's type: the tracker's float values stay float.
TEST (ParabolicPeak, FloatValuesAreRefinedInFloat)
{
    const auto v = ParabolicPeak::minimum (1.0f, 0.25f, 0.5f, 1e-9);
    static_assert (std::is_same_v<decltype (v.offset), float>);
    EXPECT_TRUE (v.moved);
    EXPECT_FLOAT_EQ (v.offset, 0.5f / (2.0f * 1.0f));               // (before - after) / (2 curvature)
    EXPECT_FLOAT_EQ (v.value, 0.25f - 0.5f * 0.5f / (8.0f * 1.0f)); // at - slope^2 / (8 curvature)
}
