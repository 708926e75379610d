#pragma once

/** The detector's filters over octave-wrapped histograms, written for speed but summing exactly as the
    plain loops they replace do, so results do not depend on which one ran.

    A kernel of taps (odd) is centred on each bin of a padded copy of the circle (padded[padding + b]
    is bin b, the circle continued padding bins on both sides, padding >= taps / 2). Each bin's sum
    is split into four running sums: lane l adds the products of taps i = l (mod 4) in tap order,
    the last taps past a multiple of four go to lane 0, and the bin is (lane0 + lane1) + (lane2 +
    lane3), rounded to float. */
namespace CircularFilters
{
/** Bins [first, last) of the convolution; several bins at once. */
void convolve (const double* padded, int padding, const double* kernel, int taps, float* dest, int first,
               int last);

/** The same for a sparse input: nonzero lists, ascending, the padded positions whose value is not 0
    (the products of the others add nothing). Cost follows the nonzero taps. */
void convolveSparse (const double* padded, int padding, const int* nonzero, int numNonzero,
                     const double* kernel, int taps, float* dest, int first, int last);

/** out[b] = the largest of values[(b + stride x m) mod n] for m in [-reach, reach] (values >= 0; n a
    multiple of stride), for every b in [0, n): a few comparisons per bin, whatever the reach.
    scratch holds at least 3 x (n / stride + 2 x reach) floats. */
void windowMax (const float* values, int n, int reach, int stride, float* out, float* scratch);
} // namespace CircularFilters
