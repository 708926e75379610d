#include "OpenShifter.h"
#include "PitchMeasure.h"
#include "TestSignals.h"
#include "TonicC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

// Target selection on per-step offsets: degree k sits at 50 k + offset_k cents above the tonic.

namespace
{
constexpr double kTonicD = 293.6647679174076;

struct OffsetScale
{
    bool on[24] = {};
    bool bypass[24] = {};
    float offsets[24] = {};
};

OffsetScale makeOffsetScale (std::initializer_list<int> degrees,
                             std::initializer_list<std::pair<int, float>> offsets = {},
                             std::initializer_list<int> bypassed = {})
{
    OffsetScale s;
    for (const int d : degrees)
        s.on[d] = true;
    for (const auto& [d, cents] : offsets)
        s.offsets[d] = cents;
    for (const int d : bypassed)
        s.bypass[d] = true;
    return s;
}

double hzAt (double cents)
{
    return kTonicC * std::exp2 (cents / 1200.0);
}
} // namespace

// Nearest step, octave wrap and bypass on offset pitches: a table of (scale, input, expected target).
TEST (PsolaShifterOffsets, SnapsToTheNearestOffsetPitch)
{
    struct Case
    {
        const char* what;
        OffsetScale scale;
        double inputCents;
        double targetCents; ///< NAN: the input comes back unchanged
    };
    const Case cases[] = {
        {"offset step is the target", makeOffsetScale ({0, 7, 10}, {{7, -10.0f}}), 365.0, 340.0},
        {"offset moves the boundary", makeOffsetScale ({6, 7}, {{7, -40.0f}}), 318.0, 310.0},
        {"without the offset the other step wins", makeOffsetScale ({6, 7}), 318.0, 300.0},
        {"step 0 lowered wraps below the tonic", makeOffsetScale ({0, 12}, {{0, -30.0f}}), 1190.0, 1170.0},
        {"step 23 raised reaches the octave", makeOffsetScale ({23, 12}, {{23, 50.0f}}), 1190.0, 1200.0},
        {"step 23 raised, seen from below the tonic", makeOffsetScale ({23, 12}, {{23, 50.0f}}), -20.0, 0.0},
        {"step 0 lowered, seen from the second octave", makeOffsetScale ({0, 12}, {{0, -50.0f}}), 2380.0,
         2350.0},
        {"0.1-cent resolution", makeOffsetScale ({4}, {{4, 3.7f}}), 190.0, 200.0 + (double) 3.7f},
        {"offset step bypassed passes unchanged", makeOffsetScale ({7, 10}, {{7, -10.0f}}, {7}), 365.0, NAN},
        {"out-of-range offsets are clamped", makeOffsetScale ({7, 10}, {{7, -900.0f}, {10, 1e9f}}), 340.0,
         300.0},
        {"a NaN offset counts as 0", makeOffsetScale ({7}, {{7, NAN}}), 340.0, 350.0},
        {"infinite offset is clamped", makeOffsetScale ({7}, {{7, INFINITY}}), 340.0, 400.0},
    };
    for (const auto& c : cases)
    {
        OpenShifter s;
        s.prepare (44100.0, 512);
        s.setScale (c.scale.on, c.scale.bypass, kTonicC, c.scale.offsets);
        const double in = hzAt (c.inputCents);
        for (const double target : {s.scale().snap (in), s.heldTarget (in)})
        {
            if (std::isnan (c.targetCents))
                EXPECT_EQ (target, in) << c.what;
            else
                EXPECT_NEAR (centsAbove (target, kTonicC), c.targetCents, 1e-9) << c.what;
        }
    }
}

// The 10-cent hysteresis and ties are measured between offset pitches, not grid pitches.
TEST (PsolaShifterOffsets, HysteresisAndTiesUseOffsetPitches)
{
    // Steps 6 (300 + 20 = 320) and 8 (400 - 20 = 380): midway is 350.
    const OffsetScale scale = makeOffsetScale ({6, 8}, {{6, 20.0f}, {8, -20.0f}});
    struct Step
    {
        double inputCents, targetCents;
    };
    // A glide up from 6 to 8 and back: each side holds until the other is more than 10 cents closer.
    const Step glide[] = {{330.0, 320.0}, {354.0, 320.0}, {354.9, 320.0}, {355.1, 380.0},
                          {346.0, 380.0}, {345.1, 380.0}, {344.9, 320.0}};
    OpenShifter s;
    s.prepare (44100.0, 512);
    s.setScale (scale.on, scale.bypass, kTonicC, scale.offsets);
    for (const auto& step : glide)
        EXPECT_NEAR (centsAbove (s.heldTarget (hzAt (step.inputCents)), kTonicC), step.targetCents, 1e-9)
            << step.inputCents;

    // An exact tie between two offset pitches goes to the lower step, as on the grid: the tonic itself
    // (0 cents exactly) lies 25 cents from step 23 raised by 25 (1175) and from step 1 lowered by 25 (25).
    const OffsetScale tie = makeOffsetScale ({1, 23}, {{1, -25.0f}, {23, 25.0f}});
    OpenShifter t;
    t.prepare (44100.0, 512);
    t.setScale (tie.on, tie.bypass, kTonicC, tie.offsets);
    EXPECT_NEAR (centsAbove (t.scale().snap (kTonicC), kTonicC), 25.0, 1e-9);
}

// A change of any offset forgets the held degree; handing over the same offsets again does not.
TEST (PsolaShifterOffsets, AnOffsetChangeForgetsTheHeldDegree)
{
    OffsetScale scale = makeOffsetScale ({6, 8});
    OpenShifter s;
    s.prepare (44100.0, 512);
    s.setScale (scale.on, scale.bypass, kTonicC, scale.offsets);
    s.heldTarget (hzAt (330.0));
    ASSERT_EQ (s.lastDegree, 6);

    s.setScale (scale.on, scale.bypass, kTonicC, scale.offsets);
    s.setScale (scale.on, scale.bypass, kTonicC); // all offsets 0: the same pitches
    EXPECT_EQ (s.lastDegree, 6);

    scale.offsets[20] = 0.1f; // a step that is not even on
    s.setScale (scale.on, scale.bypass, kTonicC, scale.offsets);
    EXPECT_EQ (s.lastDegree, -1);
}

// With every offset at 0 the four-argument hand-over gives exactly the output of the three-argument one,
// on a sung voice gliding across many steps, both latencies.
TEST (PsolaShifterOffsets, ZeroOffsetsAreBitIdenticalToTheGrid)
{
    const auto voice = TestSignals::sungVoice (44100.0, 4.0);
    const OffsetScale rast = makeOffsetScale ({0, 4, 7, 10, 14, 18, 21}, {}, {18});
    for (const bool low : {false, true})
    {
        std::vector<float> grid = voice, zeros = voice;
        OpenShifter a, b;
        for (auto* s : {&a, &b})
        {
            s->setLowLatency (low);
            s->prepare (44100.0, 256);
            s->perBlock.retuneMs = 10.0f;
        }
        for (size_t i = 0; i < voice.size(); i += 256)
        {
            const int n = (int) std::min<size_t> (256, voice.size() - i);
            a.setScale (rast.on, rast.bypass, kTonicD);
            a.process (grid.data() + i, n);
            b.setScale (rast.on, rast.bypass, kTonicD, rast.offsets);
            b.process (zeros.data() + i, n);
        }
        size_t differing = 0;
        for (size_t i = 0; i < voice.size(); ++i)
            differing += std::memcmp (&grid[i], &zeros[i], sizeof (float)) != 0;
        EXPECT_EQ (differing, 0u) << (low ? "low latency" : "normal latency");
    }
}

// Root D, Rast's steps, step 7 (the neutral third) at -10 cents: a steady tone at 365 cents comes out at
// 340 cents, measured by the independent spectral measure.
TEST (PsolaShifterOffsets, ToneLandsOnAnOffsetStep)
{
    const double rate = 44100.0;
    const OffsetScale rast = makeOffsetScale ({0, 4, 7, 10, 14, 18, 21}, {{7, -10.0f}});
    const double inputHz = kTonicD * std::exp2 (365.0 / 1200.0);
    auto x = TestSignals::harmonicTone (inputHz, rate, (int) (1.5 * rate), 12);

    OpenShifter s;
    s.prepare (rate, 256);
    s.perBlock.retuneMs = 1.0f;
    for (size_t i = 0; i < x.size(); i += 256)
    {
        s.setScale (rast.on, rast.bypass, kTonicD, rast.offsets);
        s.process (x.data() + i, (int) std::min<size_t> (256, x.size() - i));
    }
    const double expectedHz = kTonicD * std::exp2 (340.0 / 1200.0);
    const double measured = PitchMeasure::peakHz (x, (size_t) (0.5 * rate), (size_t) rate, rate,
                                                  0.8 * expectedHz, 1.25 * expectedHz);
    EXPECT_NEAR (PitchMeasure::cents (measured, kTonicD), 340.0, 0.5);
}
