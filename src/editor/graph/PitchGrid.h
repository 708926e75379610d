#pragma once

#include <cstdint>

/** What the grid is drawn from: read from the parameters on the message thread. */
struct GridScale
{
    double tonicHz = 261.6255653005986; ///< pitch of step 0 (the root), as the engine tunes it
    int rootIndex = 0;                  ///< root's pitch class, 0 = C (names only)
    int tonicStep = 0;                  ///< the maqam's tonic (its qarar), steps above the root
    std::uint32_t enabledMask = 0;      ///< bit k = step k is on
    std::uint32_t bypassMask = 0;       ///< bit k = step k passes uncorrected
    float stepOffsetCents[24] = {};     ///< per-step retuning, cents; all 0 until steps can be retuned
};

/** Same scale: every field equal. */
bool operator== (const GridScale&, const GridScale&) noexcept;
inline bool operator!= (const GridScale& a, const GridScale& b) noexcept
{
    return !(a == b);
}

/** One horizontal line of the graph. */
struct GridLine
{
    double cents = 0.0;    ///< above 440 Hz
    int step = 0;          ///< 0..23 above the root
    int pitchClass24 = 0;  ///< quarter-tone pitch class, 0 = C, 1 = C half-sharp, ... (for its name)
    bool isRoot = false;   ///< step 0: drawn in every octave so the root always stands out
    bool isTonic = false;  ///< the maqam's tonic: its name is always shown
    bool enabled = false;  ///< a step of the scale
    bool bypassed = false; ///< enabled, but notes that snap to it pass uncorrected
};

/** Cents of step k (0..23) above the root, its offset included, by the engine's own rule
    (StepScale::stepCents): the lines and their names follow it. */
double stepCentsAboveRoot (const GridScale& scale, int step) noexcept;

/** Cents above 440 Hz of a frequency (no check: hz must be > 0). */
double centsAbove440 (double hz) noexcept;

/** Fills out with the lines inside [lowCents, highCents], octave by octave from the lowest, steps in
    order within each (lowest first while no offsets reorder them): every enabled step in every
    octave, and the root (step 0) even when it is not a step of the scale. Writes at most maxLines and
    returns how many; allocates nothing. A tonic that is not a positive finite number gives none. */
int placeGridLines (const GridScale& scale, double lowCents, double highCents, GridLine* out,
                    int maxLines) noexcept;
