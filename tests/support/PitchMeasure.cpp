/*
 * Finds the strongest spectral peak within a frequency band. peakHz removes the mean, applies a
 * Blackman-Harris window, zero-pads and transforms the window to find the coarse bin, then refines
 * it by golden-section search on the exact windowed transform that powerAt evaluates. The vector
 * overload clips a window to the buffer, and track slides full windows by a hop, stamping each
 * result at its window's centre time.
 */
#include "PitchMeasure.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace PitchMeasure
{
namespace
{
constexpr double kTwoPi = 6.283185307179586476925286766559;

// In-place radix-2 FFT; data.size() must be a power of two.
void fft (std::vector<std::complex<double>>& data)
{
    const std::size_t n = data.size();
    // Bit-reversal permutation, with j kept as the bit-reversed counterpart of i by a reversed
    // increment.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (data[i], data[j]);
    }
    // Butterfly stages of width 2, 4, up to n.
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -kTwoPi / (double) len;
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const auto w = std::polar (1.0, angle * (double) k);
                const auto u = data[i + k];
                const auto v = data[i + k + len / 2] * w;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
            }
    }
}

// |sum of windowed[i] e^(-j 2 pi f i / sampleRate)|^2 at a continuous frequency f.
double powerAt (const std::vector<double>& windowed, double hz, double sampleRate)
{
    // Rotate by a unit phasor, re-anchored every 256 samples to keep rounding from accumulating.
    const double omega = -kTwoPi * hz / sampleRate;
    const auto stepPhasor = std::polar (1.0, omega);
    std::complex<double> sum = 0.0, phasor = 1.0;
    for (std::size_t i = 0; i < windowed.size(); ++i)
    {
        // Every 256 samples the phasor is recomputed directly from i.
        if ((i & 255) == 0)
            phasor = std::polar (1.0, omega * (double) i);
        sum += windowed[i] * phasor;
        phasor *= stepPhasor;
    }
    return std::norm (sum);
}
} // namespace

double peakHz (const float* x, std::size_t numSamples, double sampleRate, double loHz, double hiHz)
{
    // Fewer than 8 samples or an empty band give 0, meaning no peak.
    if (numSamples < 8 || hiHz <= loHz)
        return 0.0;

    double mean = 0.0;
    for (std::size_t i = 0; i < numSamples; ++i)
        mean += x[i];
    mean /= (double) numSamples;

    // Blackman-Harris (4 terms): sidelobes below -92 dB, so neighbouring partials and the
    // negative-frequency image barely bias the peak.
    std::vector<double> windowed (numSamples);
    double energy = 0.0;
    for (std::size_t i = 0; i < numSamples; ++i)
    {
        const double ph = kTwoPi * (double) i / (double) (numSamples - 1);
        const double w =
            0.35875 - 0.48829 * std::cos (ph) + 0.14128 * std::cos (2 * ph) - 0.01168 * std::cos (3 * ph);
        windowed[i] = w * ((double) x[i] - mean);
        energy += windowed[i] * windowed[i];
    }
    // A silent or constant window gives 0.
    if (energy <= 1e-30)
        return 0.0;

    std::size_t fftSize = 1;
    // The padded size is the smallest power of two at least four times the window: 1024 samples
    // pad to 4096, so bins lie a quarter of the window's resolution apart.
    while (fftSize < 4 * numSamples)
        fftSize <<= 1;
    std::vector<std::complex<double>> spectrum (fftSize);
    for (std::size_t i = 0; i < numSamples; ++i)
        spectrum[i] = windowed[i];
    fft (spectrum);

    const double binHz = sampleRate / (double) fftSize;
    // Bin 0 is excluded, and the band stops below Nyquist; a band narrower than one bin can give
    // no bins and 0.
    const auto firstBin = (std::size_t) std::max (1.0, std::ceil (loHz / binHz));
    const auto lastBin = std::min (fftSize / 2 - 1, (std::size_t) std::floor (hiHz / binHz));
    if (firstBin > lastBin)
        return 0.0;

    std::size_t best = firstBin;
    for (std::size_t k = firstBin; k <= lastBin; ++k)
        if (std::norm (spectrum[k]) > std::norm (spectrum[best]))
            best = k;

    // The main lobe spans many padded bins, so the true maximum lies within one bin of the
    // coarse one and the magnitude is unimodal there.
    double a = ((double) best - 1.0) * binHz, b = ((double) best + 1.0) * binHz;
    // The golden section ratio, about 0.618; c and d are the two inner points of [a, b].
    const double g = 0.5 * (std::sqrt (5.0) - 1.0);
    double c = b - g * (b - a), d = a + g * (b - a);
    double pc = powerAt (windowed, c, sampleRate), pd = powerAt (windowed, d, sampleRate);
    // Each pass keeps the side holding the larger power and reuses one of the two evaluations,
    // until the interval is 1e-7 of its upper end.
    while (b - a > 1e-7 * b)
    {
        if (pc > pd)
        {
            b = d;
            d = c;
            pd = pc;
            c = b - g * (b - a);
            pc = powerAt (windowed, c, sampleRate);
        }
        else
        {
            a = c;
            c = d;
            pc = pd;
            d = a + g * (b - a);
            pd = powerAt (windowed, d, sampleRate);
        }
    }
    return 0.5 * (a + b);
}

double peakHz (const std::vector<float>& x, std::size_t start, std::size_t length, double sampleRate,
               double loHz, double hiHz)
{
    if (start >= x.size())
        return 0.0;
    // A window running past the end is shortened to the samples left.
    length = std::min (length, x.size() - start);
    return peakHz (x.data() + start, length, sampleRate, loHz, hiHz);
}

std::vector<TrackPoint> track (const std::vector<float>& x, double sampleRate, std::size_t windowSamples,
                               std::size_t hopSamples, double loHz, double hiHz)
{
    std::vector<TrackPoint> points;
    // A zero hop would never advance, so it yields no points.
    if (hopSamples == 0)
        return points;
    // Only full windows are measured; a buffer shorter than one window gives no points.
    for (std::size_t start = 0; start + windowSamples <= x.size(); start += hopSamples)
    {
        // The window's centre in seconds: start 0, 1024 samples at 44100 Hz gives 511.5 / 44100,
        // about 11.6 ms.
        const double centre = ((double) start + 0.5 * (double) (windowSamples - 1)) / sampleRate;
        points.push_back ({centre, peakHz (x.data() + start, windowSamples, sampleRate, loHz, hiHz)});
    }
    return points;
}

double cents (double hz, double refHz)
{
    // Example: 880 Hz against 440 Hz gives 1200.
    return 1200.0 * std::log2 (hz / refHz);
}

} // namespace PitchMeasure
