#pragma once

#include <cstddef>
#include <vector>

/** Measures of a corrected voice's pitch movement, independent of the engine (spectral peaks). */
namespace NaturalMeasure
{
/** The pitch of x in cents above refHz, one value per 128 samples over [start, end): spectral peaks of
    1024-sample windows centred there, searched within 300 cents of refHz. */
std::vector<double> centsTrack (const std::vector<float>& x, double sampleRate, std::size_t start,
                                std::size_t end, double refHz);

double mean (const std::vector<double>& v);

/** Standard deviation around the best straight line (so that a slow drift is not counted as movement). */
double spread (const std::vector<double>& v);

/** The range of the middle 80 % of the values (90th less 10th percentile): the depth of a trill or a
    vibrato, whatever the shape of its moves. */
double extent (std::vector<double> v);

/** Pearson correlation of two equally long series; 0 when either is constant. */
double correlation (const std::vector<double>& a, const std::vector<double>& b);
} // namespace NaturalMeasure
