#pragma once

#include <cmath>

/** C4 at A4 = 440 Hz: the tonic of the engine's target-selection tests. */
inline constexpr double kTonicC = 261.6255653005986;

inline double centsAbove (double hz, double tonic)
{
    return 1200.0 * std::log2 (hz / tonic);
}
