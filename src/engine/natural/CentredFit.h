#pragma once

#include <vector>

/** The centre of one whole note, estimated with hindsight from all its readings (TakeCentres).

    The readings of the note's middle (its first and last 60 ms left out when it is long enough: a scoop
    into it, the glide out of it), less those moving faster than any vibrato, are fitted with a constant
    plus one sinusoid, whose rate (3.5 to 10 Hz) is the one that fits best; the constant is the centre.
    Over whole cycles that is the mean, and over a note that holds a cycle and a half or two it is still
    the centre where a plain mean would count part of a cycle of vibrato. Readings far from the fit (an
    ornament's other note, a tracker's slip) are left out and the fit is made again. A note too short for
    three quarters of a cycle at any rate, or whose fit is not sane, takes the median of its readings. */
namespace CentredFit
{
/** cents: the note's readings in order, one per analysis (unvoiced ones marked in use as false, as are
    those that count toward no centre). NaN when none is in use. */
double centre (const std::vector<float>& cents, const std::vector<bool>& use, double analysesPerSecond);
} // namespace CentredFit
