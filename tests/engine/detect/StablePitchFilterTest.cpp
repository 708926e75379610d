#include "engine/detect/StablePitchFilter.h"
#include "engine/detect/DetectTypes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
struct SungAnalysis
{
    double hz, confidence;
};

/** Sung notes with vibrato, glides, gaps, unconfident stretches, single-analysis octave slips and
    values that are not numbers: every way a window can become stable or stop being so. */
std::vector<SungAnalysis> performance (double perSecond, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    std::vector<SungAnalysis> out;
    double cents = 4500.0;
    for (int segment = 0; segment < 120; ++segment)
    {
        const int length = 5 + (int) (uni (rng) * 0.6 * perSecond);
        const double kind = uni (rng);
        const double target = 3600.0 + 2400.0 * uni (rng);
        const double vibratoCents = 70.0 * uni (rng); // up to +-70: some notes swing past 130 cents
        for (int i = 0; i < length; ++i)
        {
            const double t = i / perSecond;
            SungAnalysis a{Detect::c0Hz * std::exp2 (cents / 1200.0), 0.9};
            if (kind < 0.45) // a note
                cents = target + vibratoCents * std::sin (2.0 * 3.14159265358979 * 5.5 * t);
            else if (kind < 0.65) // a glide towards the next note
                cents += (target - cents) * 0.02;
            else if (kind < 0.8)
                a.hz = 0.0;
            else if (kind < 0.9)
                a.confidence = 0.3;
            else
                a.hz = uni (rng) < 0.5 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
            if (kind < 0.65)
                a.hz = Detect::c0Hz * std::exp2 (cents / 1200.0);
            if (uni (rng) < 0.3 / (0.15 * perSecond))
                a.hz *= 2.0; // an octave slip, about one in three windows
            out.push_back (a);
        }
    }
    return out;
}
} // namespace

/** The ornament rule as documented, by a plain pass: the last 300 ms all voiced, spanning less than 250
    cents, its halves' means within 25 cents, crossing its mean at least three times; its mean. */
bool ornamentCentre (const std::vector<double>& heard, int wide, double& centre)
{
    if ((int) heard.size() < wide)
        return false;
    const auto first = heard.end() - wide;
    double lo = 1.0e9, hi = -1.0e9, sum = 0.0, firstHalf = 0.0;
    for (int i = 0; i < wide; ++i)
    {
        const double c = first[i];
        if (std::isnan (c))
            return false;
        lo = std::min (lo, c);
        hi = std::max (hi, c);
        sum += c;
        firstHalf += i < wide / 2 ? c : 0.0;
    }
    const double mean = sum / wide;
    if (hi - lo >= 250.0 || std::abs (firstHalf / (wide / 2) - (sum - firstHalf) / (wide - wide / 2)) > 25.0)
        return false;
    int crossings = 0;
    for (int i = 1; i < wide; ++i)
        crossings += (first[i] > mean) != (first[i - 1] > mean) ? 1 : 0;
    centre = mean;
    return crossings >= 3;
}

// The stable pitch is the mean of the last 150 ms of analyses whenever all of them are voiced, confident
// and within 130 cents of each other; else the centre of a regular ornament over the last 300 ms; and
// there is none otherwise: checked against a pass over the windows at every analysis, at several
// analysis rates (window lengths).
TEST (StablePitchFilter, StablePitchIsTheMeanOfANarrowVoicedWindow)
{
    for (const double perSecond : {312.5, 100.0, 20.0, 2000.0})
    {
        StablePitchFilter filter;
        filter.prepare (perSecond);
        const int window = std::clamp ((int) std::lround (0.15 * perSecond), 3, 512);
        const auto analyses = performance (perSecond, (std::uint32_t) perSecond);
        std::vector<double> heard; // cents, NaN where unvoiced or unconfident
        int stableCount = 0, flagMismatches = 0, meanMismatches = 0;
        for (const auto& a : analyses)
        {
            const bool voiced =
                std::isfinite (a.hz) && a.hz > 0.0 && a.confidence >= StablePitchFilter::minConfidence;
            heard.push_back (voiced ? 1200.0 * std::log2 (a.hz / Detect::c0Hz)
                                    : std::numeric_limits<double>::quiet_NaN());
            const auto out = filter.push (a.hz, a.confidence);

            bool expectStable = (int) heard.size() >= window;
            double lo = 1.0e9, hi = -1.0e9, sum = 0.0;
            for (int i = (int) heard.size() - window; expectStable && i < (int) heard.size(); ++i)
            {
                const double c = heard[(size_t) i];
                expectStable = !std::isnan (c);
                lo = std::min (lo, c);
                hi = std::max (hi, c);
                sum += c;
            }
            expectStable = expectStable && hi - lo < 130.0;
            double expectedCents = sum / window, tolerance = 1.0e-9;
            if (!expectStable)
            {
                expectStable = ornamentCentre (heard, 2 * window, expectedCents);
                tolerance = 1.0e-6; // summed from the ring's oldest analysis, not its first slot
            }
            flagMismatches += out.stable == expectStable ? 0 : 1;
            if (expectStable && out.stable)
            {
                ++stableCount;
                meanMismatches += std::abs (out.stableCents - expectedCents) < tolerance ? 0 : 1;
            }
        }
        EXPECT_GT (stableCount, (int) analyses.size() / 10) << perSecond; // the performance exercises both
        EXPECT_EQ (flagMismatches, 0) << perSecond;
        EXPECT_EQ (meanMismatches, 0) << perSecond;
    }
}

namespace
{
/** Legato notes (cents above 200 Hz, seconds) at 1000/3 analyses a second: a 40 ms glide into each,
    a light vibrato, then half a second of silence unless the take is cut while the last one sounds. */
std::vector<double> closingAnalyses (const std::vector<std::pair<double, double>>& notes, bool released)
{
    constexpr double perSecond = 1000.0 / 3.0;
    std::vector<double> hz;
    double previous = notes.front().first;
    for (const auto& [cents, seconds] : notes)
    {
        for (int i = 0; i < (int) (seconds * perSecond); ++i)
        {
            const double t = i / perSecond;
            const double c = previous + (cents - previous) * std::min (1.0, t / 0.04) +
                             12.0 * std::sin (2.0 * 3.14159265358979 * 5.5 * t);
            hz.push_back (200.0 * std::exp2 (c / 1200.0));
        }
        previous = cents;
    }
    if (released)
        hz.insert (hz.end(), (size_t) (0.5 * perSecond), 0.0);
    return hz;
}
} // namespace

// How takes close, and the pitch each closes on: the pitch dwelt on in the last seconds, not always
// the very last note (a short turn, a release or a plucked instrument's last notes come after it).
TEST (StablePitchFilter, TheFinalIsThePitchTheCloseDwellsOn)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<double, double>> notes;
        double finalCents;
    } cases[] = {
        {"held final, then a short turn",
         {{700, 1.0}, {500, 0.5}, {0, 3.0}, {150, 0.25}, {0, 0.25}, {150, 0.3}},
         0},
        {"plucked close",
         {{0, 0.45}, {300, 0.45}, {0, 0.45}, {150, 0.45}, {0, 0.45}, {500, 0.45}, {300, 0.45}, {0, 0.45}},
         0},
        {"held last note", {{300, 0.5}, {150, 0.5}, {0, 2.0}}, 0},
        {"a dominant long before the close",
         {{700, 3.0},
          {500, 0.4},
          {300, 0.4},
          {150, 0.4},
          {0, 0.4},
          {150, 0.4},
          {500, 1.2},
          {300, 0.5},
          {150, 0.4},
          {0, 1.5}},
         0},
    };
    const double c200 = 1200.0 * std::log2 (200.0 / Detect::c0Hz);
    for (const auto& c : cases)
        for (const bool released : {true, false})
        {
            SCOPED_TRACE (testing::Message() << c.name << (released ? "" : ", cut off"));
            StablePitchFilter filter;
            filter.prepare (1000.0 / 3.0);
            for (double hz : closingAnalyses (c.notes, released))
                filter.push (hz, hz > 0.0 ? 0.9 : 0.0);
            const auto out = filter.finishTake();
            ASSERT_TRUE (out.finalNote);
            EXPECT_NEAR (out.finalCents - c200, c.finalCents, 10.0);
            EXPECT_EQ (out.finalReleased, released);
            EXPECT_GT (filter.numClosingNotes(), 0);
        }
}
