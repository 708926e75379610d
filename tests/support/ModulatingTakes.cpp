/*
 * Joins MaqamTakes contours one section after another, records where each begins, and turns the
 * joined contour into audio or into per-hop readings of the kind a tracker reports.
 */
#include "ModulatingTakes.h"
#include "TestSignals.h"

namespace ModulatingTakes
{
Take contour (const std::vector<MaqamTakes::Spec>& sections)
{
    Take take;
    for (const auto& spec : sections)
    {
        // Each start is measured in the spec's own sample rate, over the samples joined so far.
        take.startSeconds.push_back ((double) take.hz.size() / spec.sampleRate);
        const auto part = MaqamTakes::contour (spec);
        take.hz.insert (take.hz.end(), part.begin(), part.end());
        take.seconds = (double) take.hz.size() / spec.sampleRate;
    }
    return take;
}

std::vector<float> render (const Take& take, double sampleRate, std::uint32_t seed)
{
    return TestSignals::sungContour (take.hz, sampleRate, seed);
}

std::vector<float> analyses (const Take& take, int hopSamples)
{
    std::vector<float> out;
    // Each reading takes the last sample of a complete hop; a trailing partial hop is dropped.
    // With hop 512 these are samples 511, 1023 and so on.
    for (size_t i = (size_t) hopSamples; i <= take.hz.size(); i += (size_t) hopSamples)
    {
        const float hz = take.hz[i - 1];
        out.push_back (hz);
        out.push_back (hz > 0.0f ? 1.0f : 0.0f);
    }
    return out;
}
} // namespace ModulatingTakes
