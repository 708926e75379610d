#pragma once

/** The graph's vertical range, in cents above 440 Hz: a fixed span that follows the voice. It moves
    only as far as needed to keep the last second's pitches (with a margin) in view, centres them when
    they spread wider than the span, and glides there with a short time constant instead of jumping. */
class PitchRangeFollower
{
public:
    static constexpr double spanCents = 1800.0;  ///< one and a half octaves
    static constexpr double marginCents = 150.0; ///< room kept above and below the voice
    static constexpr double timeConstantSeconds = 0.2;

    explicit PitchRangeFollower (double initialLowCents = -900.0)
        : low (initialLowCents)
    {
    }

    /** One step of dtSeconds. loCents..hiCents: the last second's voiced pitches; with hasVoice false
        the range stays where it is. The first voice ever seen is centred at once. */
    void follow (bool hasVoice, double loCents, double hiCents, double dtSeconds) noexcept;

    double lowCents() const noexcept { return low; }
    double highCents() const noexcept { return low + spanCents; }

private:
    double low;
    bool placed = false;
};
