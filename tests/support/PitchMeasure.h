#pragma once

#include <cstddef>
#include <vector>

/** Pitch measurement for tests, independent of the engine.

    peakHz() finds the strongest spectral peak in a frequency band: a Blackman-Harris window,
    a zero-padded FFT for the coarse bin, then a golden-section search of the windowed
    spectrum's magnitude at continuous frequency. On a steady tone of a few dozen periods or
    more it is accurate to far better than 0.1 cent; choose the band so that it holds the
    fundamental (or whichever partial is wanted) and no stronger partial.
*/
namespace PitchMeasure
{
/** Frequency of the strongest peak between loHz and hiHz in x[0, numSamples), Hz; 0 for silence. */
double peakHz (const float* x, std::size_t numSamples, double sampleRate, double loHz, double hiHz);

/** peakHz() over x[start, start + length), clipped to the signal. */
double peakHz (const std::vector<float>& x, std::size_t start, std::size_t length, double sampleRate,
               double loHz, double hiHz);

/** One point of a pitch track: the window's centre in seconds and its peak frequency. */
struct TrackPoint
{
    double seconds;
    double hz;
};

/** peakHz() of consecutive windows of windowSamples, one every hopSamples. */
std::vector<TrackPoint> track (const std::vector<float>& x, double sampleRate, std::size_t windowSamples,
                               std::size_t hopSamples, double loHz, double hiHz);

/** 1200 log2 (hz / refHz). */
double cents (double hz, double refHz);

} // namespace PitchMeasure
