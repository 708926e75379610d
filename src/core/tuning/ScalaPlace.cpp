#include "core/tuning/ScalaScale.h"
#include "core/tuning/StepOffsets.h"

#include "core/text/Utf8Bytes.h"

#include <cmath>

// Where the pitches of a scale land on the 24 quarter-tone steps.

namespace
{
constexpr int kSteps = 24;

// Our own exports label every pitch with its step (and name the step of 1/1 when it is not the plain
// root): they go back exactly where they came from, as long as the labels fit the pitches.
bool placeByLabels (const Scala::Scale& scale, Scala::Placement& out)
{
    const auto& pitches = scale.pitches;
    if (pitches.size() < 2 && scale.rootStep < 0)
        return false;
    Scala::Placement p;
    const int rootStep = scale.rootStep >= 0 ? scale.rootStep : 0;
    const double base = 50.0 * rootStep + scale.rootOffsetCents;
    p.on[rootStep] = true;
    p.offsetCents[rootStep] = StepOffsets::sanitise (scale.rootOffsetCents);
    for (std::size_t i = 0; i + 1 < pitches.size(); ++i)
    {
        const int k = pitches[i].stepLabel;
        double offset = pitches[i].cents + base - 50.0 * k;
        // Around the octave: a step raised past the octave of 1/1 is written just above 1/1.
        if (offset > 600.0)
            offset -= 1200.0;
        else if (offset < -600.0)
            offset += 1200.0;
        if (k < 0 || p.on[k] || std::abs (offset) > 50.0005)
            return false;
        p.on[k] = true;
        p.offsetCents[k] = StepOffsets::sanitise (offset);
    }
    out = p;
    return true;
}
} // namespace

Scala::PlaceResult Scala::place (const Scale& scale)
{
    PlaceResult result;
    if (placeByLabels (scale, result.placement))
    {
        result.ok = true;
        return result;
    }

    Placement p;
    const Pitch* owner[kSteps + 1] = {};
    static const Pitch unison{0.0, "1/1", 0, 0};
    p.on[0] = true;
    owner[0] = owner[kSteps] = &unison; // step 24 is step 0 an octave up

    for (std::size_t i = 0; i + 1 < scale.pitches.size(); ++i)
    {
        const auto& pitch = scale.pitches[i];
        const double c = pitch.cents;
        const int k = (int) std::lround (c / 50.0);
        // The nearest step first, then the neighbours, nearer one first.
        const int above = k + 1, below = k - 1;
        const bool aboveFirst = std::abs (c - 50.0 * above) < std::abs (c - 50.0 * below);
        const int candidates[] = {k, aboveFirst ? above : below, aboveFirst ? below : above};
        bool placed = false;
        for (const int j : candidates)
        {
            if (j < 0 || j >= kSteps || owner[j] != nullptr || std::abs (c - 50.0 * j) > 50.0)
                continue;
            owner[j] = &pitch;
            p.on[j] = true;
            p.offsetCents[j] = StepOffsets::sanitise (c - 50.0 * j);
            placed = true;
            break;
        }
        if (!placed)
        {
            const Pitch* other = owner[k];
            result.error = {Error::Code::collision, pitch.line, Utf8Bytes::shown (pitch.text), other->line,
                            Utf8Bytes::shown (other->text)};
            return result;
        }
    }
    result.ok = true;
    result.placement = p;
    return result;
}
