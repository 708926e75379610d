#pragma once

#include <vector>

/** A melody track turned back into audio for the detector as users run it: a harmonic tone (twelve
    partials falling as 1/k, fewer where they would pass 0.45 of the sample rate) that follows the
    track's pitch, interpolated between its frames, with 5 ms fades into and out of each voiced run;
    silence where the track has no melody. */
namespace Resynthesis
{
/** frames: Hz per frame (0 = no melody), framesPerSecond of them; returns mono samples at rate. */
std::vector<float> render (const float* frames, int numFrames, double framesPerSecond, double rate);
} // namespace Resynthesis
