#pragma once

#include <vector>

/** The Compare (A/B) switch: while on, the output is the input delayed by the latency the host was told,
    so that the corrected and the uncorrected voice can be compared level- and time-matched. Switching
    fades over fadeMs, so it never clicks. Off (and faded out), the output is left exactly as it was.
    prepare() allocates; process() never does. */
class CompareSwitch
{
public:
    static constexpr double fadeMs = 10.0;
    static constexpr double maxDelaySeconds = 0.25; ///< far above any latency the engine reports

    void prepare (double sampleRate);

    /** Remembers dry (the block's input, before the engine), and blends the input delayed by
        latencySamples into out (the engine's output) as far as the switch is faded in. */
    void process (const float* dry, float* out, int numSamples, int latencySamples, bool on) noexcept;

    /** 0 while the corrected voice is heard, 1 while the delayed input is. */
    float position() const noexcept { return gain; }

private:
    std::vector<float> ring;
    unsigned mask = 0, writeIndex = 0;
    float gain = 0.0f, step = 1.0f;
};
