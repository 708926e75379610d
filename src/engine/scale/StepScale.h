#pragma once

#include <cstdint>

/** The scale the engine corrects to, as a value: 24 steps of the quarter-tone grid above a tonic, each
    on or off, bypassed or not, and placed at 50 k cents plus its own offset. It answers where a pitch
    goes: the nearest step that is on, and (with a held step) the rule that keeps a note on its step.

    Plain data with no allocation, cheap to copy; every method may run on the audio thread. */
class StepScale
{
public:
    static constexpr int numSteps = 24;
    /** A held step stays held unless another is more than this much closer, in cents. */
    static constexpr double holdMarginCents = 10.0;

    /** Where step k lies, in cents above the tonic: 50 k plus its offset clamped to -50..+50 (a value
        that is not a number counts as 0). With offset 0 the result is exactly 50 k. */
    static double stepCents (int step, float offsetCents) noexcept;

    /** Takes the 24 on and bypass flags, the tonic and the offsets (nullptr means all 0). Returns true
        when a held step must be forgotten: the set of steps that are on, the tonic or a step's pitch
        has moved (bypass flags alone do not). */
    bool set (const bool* on, const bool* bypass, double tonicHz, const float* offsetCents) noexcept;

    /** set() has been called at least once. */
    bool isSet() const noexcept { return everSet; }
    double tonicHz() const noexcept { return tonic; }
    bool isOn (int step) const noexcept { return on[step]; }
    bool isBypassed (int step) const noexcept { return bypass[step]; }
    /** Step k's pitch in cents above the tonic, its offset included. */
    double centsOf (int step) const noexcept { return cents[step]; }
    /** Bit k = step k is on; all ones (no 24-step set) before the first set(). */
    std::uint32_t onMask() const noexcept { return onBits; }

    /** The nearest step that is on, by its pitch class around the octave circle. */
    struct Nearest
    {
        int step = -1;      ///< -1: no step is on, or the pitch or the tonic is not above 0
        double cents = 0.0; ///< the pitch in cents above the tonic, any sign
    };
    Nearest nearest (double hz) const noexcept;

    /** The frequency of the nearest step that is on, in the octave nearest to hz; hz itself when that
        step is bypassed or there is none. */
    double snap (double hz) const noexcept;

    /** As snap(), but keeps heldStep (-1 = none) unless another step is more than holdMarginCents
        closer; heldStep becomes the step chosen (kept even when it is bypassed). */
    double hold (double hz, int& heldStep) const noexcept;

private:
    /** The frequency of step k's instance nearest to a pitch of c cents above the tonic. */
    double instanceHz (int step, double c) const noexcept;

    bool everSet = false;
    bool on[numSteps] = {};
    bool bypass[numSteps] = {};
    std::uint32_t onBits = 0xFFFFFFFFu; ///< all ones matches no 24-bit set, so the first set() differs
    double tonic = 261.6255653005986;   ///< frequency of step 0
    double cents[numSteps] = {0,   50,  100, 150, 200, 250, 300, 350, 400,  450,  500,  550,
                              600, 650, 700, 750, 800, 850, 900, 950, 1000, 1050, 1100, 1150};
    float givenOffsets[numSteps] = {}; ///< the offsets last handed to set(), as given
};
