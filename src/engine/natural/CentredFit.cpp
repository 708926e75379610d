#include "engine/natural/CentredFit.h"
#include "engine/natural/NormalEquations.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double fitTwoPi = 6.283185307179586476925286766559;
constexpr double fitEdgeSeconds = 0.06;
constexpr double fitLowestHz = 3.5, fitHighestHz = 10.0;
constexpr int fitRatesTried = 40;
// Of a cycle at the rate tried, this much must be heard for the sinusoid not to stand in for the centre.
constexpr double fitLeastCycles = 0.75;
// A reading this far from the fit (times its RMS residual, at least the floor) is no vibrato.
constexpr double fitOutlierPerRms = 3.0, fitOutlierFloorCents = 20.0;
constexpr double fitMaxDepthCents = 150.0;

struct SineFit
{
    bool ok = false;
    double centre = 0.0, depth = 0.0, squares = 0.0;
};

/** Least squares of c + a cos (w t) + b sin (w t) over the points (t in readings). */
SineFit sineFitAt (const std::vector<double>& t, const std::vector<double>& y, double w)
{
    double m[3][4] = {};
    for (size_t k = 0; k < t.size(); ++k)
    {
        const double f[3] = {1.0, std::cos (w * t[k]), std::sin (w * t[k])};
        for (int i = 0; i < 3; ++i)
        {
            m[i][3] += f[i] * y[k];
            for (int j = 0; j < 3; ++j)
                m[i][j] += f[i] * f[j];
        }
    }
    SineFit fit;
    double coef[3];
    if (!solveNormalEquations<3> (m, coef))
        return fit;
    for (size_t k = 0; k < t.size(); ++k)
    {
        const double e = y[k] - coef[0] - coef[1] * std::cos (w * t[k]) - coef[2] * std::sin (w * t[k]);
        fit.squares += e * e;
    }
    fit.ok = true;
    fit.centre = coef[0];
    fit.depth = std::hypot (coef[1], coef[2]);
    return fit;
}

SineFit bestSineFit (const std::vector<double>& t, const std::vector<double>& y, double rate)
{
    SineFit best;
    const double span = t.empty() ? 0.0 : t.back() - t.front() + 1.0;
    for (int k = 0; k < fitRatesTried; ++k)
    {
        const double hz = fitLowestHz * std::pow (fitHighestHz / fitLowestHz, k / (fitRatesTried - 1.0));
        if (span < fitLeastCycles * rate / hz)
            continue;
        const auto fit = sineFitAt (t, y, fitTwoPi * hz / rate);
        if (fit.ok && fit.depth < fitMaxDepthCents && (!best.ok || fit.squares < best.squares))
            best = fit;
    }
    return best;
}

double medianOfFit (std::vector<double> v)
{
    const auto mid = v.begin() + (long) v.size() / 2;
    std::nth_element (v.begin(), mid, v.end());
    return *mid;
}
} // namespace

double CentredFit::centre (const std::vector<float>& cents, const std::vector<bool>& use, double rate)
{
    const int n = (int) cents.size();
    std::vector<double> t, y;
    for (int k = 0; k < n; ++k)
        if (use[(size_t) k])
        {
            t.push_back (k);
            y.push_back (cents[(size_t) k]);
        }
    if (y.empty())
        return std::nan ("");

    // The middle of the note: its edges are left out while at least half of it remains.
    const double edge = std::min (fitEdgeSeconds * rate, 0.25 * (t.back() - t.front()));
    std::vector<double> mt, my;
    for (size_t k = 0; k < t.size(); ++k)
        if (t[k] >= t.front() + edge && t[k] <= t.back() - edge)
        {
            mt.push_back (t[k]);
            my.push_back (y[k]);
        }
    if (my.size() < 3)
        return medianOfFit (y);

    const double lo = *std::min_element (my.begin(), my.end()), hi = *std::max_element (my.begin(), my.end());
    auto fit = bestSineFit (mt, my, rate);
    for (int round = 0; round < 2 && fit.ok; ++round)
    {
        const double rms = std::sqrt (fit.squares / (double) mt.size());
        const double limit = std::max (fitOutlierPerRms * rms, fitOutlierFloorCents);
        // Beyond the fitted swing by more than the limit: an ornament's other note or a slip, not vibrato.
        std::vector<double> kt, ky;
        for (size_t k = 0; k < mt.size(); ++k)
            if (std::abs (my[k] - fit.centre) <= limit + fit.depth)
            {
                kt.push_back (mt[k]);
                ky.push_back (my[k]);
            }
        if (kt.size() == mt.size() || kt.size() < 3)
            break;
        mt.swap (kt);
        my.swap (ky);
        fit = bestSineFit (mt, my, rate);
    }
    if (!fit.ok || fit.centre < lo || fit.centre > hi)
        return medianOfFit (my);
    return fit.centre;
}
