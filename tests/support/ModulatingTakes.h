#pragma once

#include "MaqamTakes.h"

#include <vector>

/** Synthetic takes that modulate: sections sung one after another, each a MaqamTakes take in its own
    maqam and tonic (its phrasing, ornaments and intonation as that spec says), joined at a rest. */
namespace ModulatingTakes
{
struct Take
{
    std::vector<float> hz;            ///< the pitch contour, one value per sample (0 in rests)
    std::vector<double> startSeconds; ///< where each section begins (the first is 0)
    double seconds = 0.0;
};

/** The sections' contours in order; every spec should share the sample rate. */
Take contour (const std::vector<MaqamTakes::Spec>& sections);

/** The take sung: a voice following the contour (peak 0.5). */
std::vector<float> render (const Take& take, double sampleRate, std::uint32_t seed);

/** The contour as a tracker would report it every hopSamples: Hz (0 in rests) and confidence (1 where
    voiced), interleaved. */
std::vector<float> analyses (const Take& take, int hopSamples);
} // namespace ModulatingTakes
