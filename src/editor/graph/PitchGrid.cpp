/*
 * Derives the pitch graph's horizontal lines from a scale. Each step's height comes from the
 * engine's own step rule, and placeGridLines walks the octaves around the tonic, keeping the root
 * and the enabled steps that fall within a cents range. Equality compares every scale field.
 */
#include "editor/graph/PitchGrid.h"

#include "engine/scale/StepScale.h"

#include <cmath>
#include <cstring>

double stepCentsAboveRoot (const GridScale& scale, int step) noexcept
{
    return StepScale::stepCents (step, scale.stepOffsetCents[step]); // where the engine tunes it
}

bool operator== (const GridScale& a, const GridScale& b) noexcept
{
    // The numbers bit for bit, so that a value that is not a number still equals itself.
    return a.rootIndex == b.rootIndex && a.tonicStep == b.tonicStep && a.enabledMask == b.enabledMask &&
           a.bypassMask == b.bypassMask && std::memcmp (&a.tonicHz, &b.tonicHz, sizeof (a.tonicHz)) == 0 &&
           std::memcmp (a.stepOffsetCents, b.stepOffsetCents, sizeof (a.stepOffsetCents)) == 0;
}

double centsAbove440 (double hz) noexcept
{
    // 880 Hz gives 1200 × log2(2) = 1200 cents, and 220 Hz gives -1200.
    return 1200.0 * std::log2 (hz / 440.0);
}

int placeGridLines (const GridScale& scale, double lowCents, double highCents, GridLine* out,
                    int maxLines) noexcept
{
    if (!(scale.tonicHz > 0.0) || !std::isfinite (scale.tonicHz) || !std::isfinite (lowCents) ||
        !std::isfinite (highCents) || highCents - lowCents > 12000.0)
        return 0;

    const double tonicCents = centsAbove440 (scale.tonicHz);
    // One extra octave below the floor is tried: with the tonic at 0 cents and lowCents at -1300,
    // floor(-1.08) = -2, so the walk starts at -3.
    const int firstOctave = (int) std::floor ((lowCents - tonicCents) / 1200.0) - 1;
    const int lastOctave = (int) std::ceil ((highCents - tonicCents) / 1200.0);
    const int rootClass = ((scale.rootIndex % 12) + 12) % 12;

    int n = 0;
    for (int octave = firstOctave; octave <= lastOctave; ++octave)
        for (int step = 0; step < 24; ++step)
        {
            const bool enabled = (scale.enabledMask >> step) & 1u;
            // Step 0 passes even when disabled, so the root is drawn in every octave.
            if (!enabled && step != 0)
                continue;
            const double cents = tonicCents + 1200.0 * octave + stepCentsAboveRoot (scale, step);
            if (cents < lowCents || cents > highCents)
                continue;
            // Once the buffer is full, the walk stops and later lines are dropped.
            if (n == maxLines)
                return n;
            auto& line = out[n++];
            line.cents = cents;
            line.step = step;
            // The root's semitone is doubled into quarter tones: with the root at 2 and step 5, (4
            // + 5) % 24 = 9.
            line.pitchClass24 = (2 * rootClass + step) % 24;
            line.isRoot = step == 0;
            line.isTonic = step == scale.tonicStep;
            line.enabled = enabled;
            line.bypassed = enabled && ((scale.bypassMask >> step) & 1u);
        }
    return n;
}
