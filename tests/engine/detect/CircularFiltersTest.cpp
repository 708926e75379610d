#include "engine/detect/CircularFilters.h"
#include "SameBits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int bins = 1200;

/** A histogram as the detector's are: nonnegative floats, mostly empty when sparse. */
std::vector<float> histogram (std::uint32_t seed, double emptyShare)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> value (0.0f, 40.0f);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    std::vector<float> h (bins);
    for (auto& v : h)
        v = uni (rng) < emptyShare ? 0.0f : value (rng);
    return h;
}

std::vector<float> kernel (int taps, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> value (0.0f, 0.1f);
    std::vector<float> k ((size_t) taps);
    for (auto& v : k)
        v = value (rng);
    return k;
}

/** One bin at a time, as the filters must sum: lane i % 4 in tap order, the taps past a multiple of
    four in lane 0, then (lane0 + lane1) + (lane2 + lane3). */
float plainConvolution (const std::vector<float>& h, const std::vector<float>& k, int b)
{
    const int taps = (int) k.size(), radius = taps / 2;
    double acc[4] = {};
    int i = 0;
    for (; i + 4 <= taps; i += 4)
        for (int lane = 0; lane < 4; ++lane)
            acc[lane] +=
                (double) h[(size_t) ((b - radius + i + lane + 2 * bins) % bins)] * k[(size_t) (i + lane)];
    for (; i < taps; ++i)
        acc[0] += (double) h[(size_t) ((b - radius + i + 2 * bins) % bins)] * k[(size_t) i];
    return (float) ((acc[0] + acc[1]) + (acc[2] + acc[3]));
}
} // namespace

// The fast convolutions give the plain loop's sums bit for bit (the detector's results must not depend
// on which ran): every kernel length modulo 4, dense and sparse input, ranges that end off a multiple of
// the bins done at once, across the circle's seam.
TEST (CircularFilters, ConvolutionsSumExactlyAsThePlainLoop)
{
    for (const int taps : {37, 109, 121, 7, 11, 1})
        for (const double emptyShare : {0.0, 0.6, 0.99})
        {
            const auto h =
                histogram ((std::uint32_t) taps * 7 + (std::uint32_t) (emptyShare * 100), emptyShare);
            const auto k = kernel (taps, (std::uint32_t) taps);
            const int padding = 64;
            std::vector<double> padded ((size_t) (bins + 2 * padding));
            std::vector<int> nonzero;
            for (int i = 0; i < (int) padded.size(); ++i)
            {
                padded[(size_t) i] = h[(size_t) ((i - padding + bins) % bins)];
                if (padded[(size_t) i] != 0.0)
                    nonzero.push_back (i);
            }
            const std::vector<double> wideKernel (k.begin(), k.end());

            std::vector<float> dense (bins, -1.0f), sparse (bins, -1.0f);
            for (const auto& [first, last] : {std::pair{0, 7}, std::pair{7, 601}, std::pair{601, bins}})
            {
                CircularFilters::convolve (padded.data(), padding, wideKernel.data(), taps, dense.data(),
                                           first, last);
                CircularFilters::convolveSparse (padded.data(), padding, nonzero.data(), (int) nonzero.size(),
                                                 wideKernel.data(), taps, sparse.data(), first, last);
            }
            int mismatches = 0;
            for (int b = 0; b < bins; ++b)
            {
                const float expected = plainConvolution (h, k, b);
                mismatches += sameBits (dense[(size_t) b], expected) ? 0 : 1;
                mismatches += sameBits (sparse[(size_t) b], expected) ? 0 : 1;
            }
            EXPECT_EQ (mismatches, 0) << taps << " taps, " << emptyShare << " empty";
        }
}

// Window maxima over the circle, every spacing the detector uses and a few it does not: the largest value
// within the reach, wrapping at the seam.
TEST (CircularFilters, WindowMaximumIsTheLargestWithinReach)
{
    const struct
    {
        int n, reach, stride;
    } cases[] = {{bins, 25, 1}, {bins, 9, 5}, {bins, 0, 1}, {bins, 3, 4}, {240, 60, 2}, {12, 30, 1}};
    for (const auto& c : cases)
    {
        auto values = histogram ((std::uint32_t) (c.reach * 31 + c.stride), 0.5);
        values.resize ((size_t) c.n);
        std::vector<float> out ((size_t) c.n), scratch ((size_t) (3 * (c.n / c.stride + 2 * c.reach)));
        CircularFilters::windowMax (values.data(), c.n, c.reach, c.stride, out.data(), scratch.data());
        int mismatches = 0;
        for (int b = 0; b < c.n; ++b)
        {
            float expected = 0.0f;
            for (int m = -c.reach; m <= c.reach; ++m)
                expected = std::max (expected, values[(size_t) (((b + c.stride * m) % c.n + c.n) % c.n)]);
            mismatches += out[(size_t) b] == expected ? 0 : 1;
        }
        EXPECT_EQ (mismatches, 0) << "n " << c.n << ", reach " << c.reach << ", stride " << c.stride;
    }
}
