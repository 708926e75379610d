/*
 * Measures pitch tracks: centsTrack reads a pitch every 128 samples from spectral peaks found by
 * PitchMeasure, and mean, spread, extent and correlation summarise such tracks.
 */
#include "NaturalMeasure.h"

#include "PitchMeasure.h"

#include <algorithm>
#include <cmath>

namespace NaturalMeasure
{
std::vector<double> centsTrack (const std::vector<float>& x, double sampleRate, std::size_t start,
                                std::size_t end, double refHz)
{
    std::vector<double> track;
    // The search band is 300 cents either side of refHz.
    const double lo = refHz * std::exp2 (-300.0 / 1200.0), hi = refHz * std::exp2 (300.0 / 1200.0);
    for (std::size_t centre = start; centre < end; centre += 128)
    {
        // A centre whose 1024-sample window would run past either end of x is skipped, not
        // recorded.
        if (centre < 512 || centre + 512 > x.size())
            continue;
        const double hz = PitchMeasure::peakHz (x, centre - 512, 1024, sampleRate, lo, hi);
        // Where no peak is found the value is 0, the same as refHz itself.
        track.push_back (hz > 0.0 ? PitchMeasure::cents (hz, refHz) : 0.0);
    }
    return track;
}

double mean (const std::vector<double>& v)
{
    double sum = 0.0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / (double) v.size();
}

double spread (const std::vector<double>& v)
{
    const double n = (double) v.size();
    if (v.size() < 3)
        return 0.0;
    // Regresses the values on their index; the indices' mean is (n - 1) / 2.
    const double mt = (n - 1.0) / 2.0, my = mean (v);
    double stt = 0.0, sty = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        stt += ((double) i - mt) * ((double) i - mt);
        sty += ((double) i - mt) * (v[i] - my);
    }
    const double slope = sty / stt;
    double sum = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i)
    {
        const double r = v[i] - my - slope * ((double) i - mt);
        sum += r * r;
    }
    // The RMS of the residuals about that line, divided by n.
    return std::sqrt (sum / n);
}

double extent (std::vector<double> v)
{
    if (v.size() < 2)
        return 0.0;
    std::sort (v.begin(), v.end());
    // Nearest-rank percentiles: for 11 values, at (0.9) is index 9 and at (0.1) is index 1.
    const auto at = [&] (double q) { return v[(std::size_t) std::lround (q * (double) (v.size() - 1))]; };
    return at (0.9) - at (0.1);
}

double correlation (const std::vector<double>& a, const std::vector<double>& b)
{
    // Only the common length of the two series is used.
    const std::size_t n = std::min (a.size(), b.size());
    if (n < 2)
        return 0.0;
    double ma = 0.0, mb = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        ma += a[i], mb += b[i];
    ma /= (double) n;
    mb /= (double) n;
    double sab = 0.0, saa = 0.0, sbb = 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0.0 && sbb > 0.0 ? sab / std::sqrt (saa * sbb) : 0.0;
}
} // namespace NaturalMeasure
