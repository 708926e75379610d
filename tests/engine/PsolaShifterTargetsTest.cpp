#include "OpenShifter.h"
#include "TonicC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

namespace
{
struct Scale
{
    bool on[24] = {};
    bool bypass[24] = {};
};

Scale makeScale (std::initializer_list<int> degrees, std::initializer_list<int> bypassed = {})
{
    Scale s;
    for (const int d : degrees)
        s.on[d] = true;
    for (const int d : bypassed)
        s.bypass[d] = true;
    return s;
}

// A frequency whose distance from the tonic computes to the given cents as closely as double allows
// (exactly for whole octaves, which the tie cases use).
double hzAtExactCents (double tonic, double cents)
{
    double hz = tonic * std::exp2 (cents / 1200.0);
    for (int i = 0; i < 64 && 1200.0 * std::log2 (hz / tonic) != cents; ++i)
        hz = std::nextafter (hz, 1200.0 * std::log2 (hz / tonic) < cents ? 1e9 : 0.0);
    return hz;
}

// One valid analysis of the given frequency, as the tracker would report it.
void analyseValid (OpenShifter& s, double hz, double confidence = 0.9)
{
    s.tracker.outputValid = true;
    s.tracker.outputPeriod = s.sampleRate / hz;
    s.tracker.confidence = confidence;
    s.updateTarget();
}

void analyseInvalid (OpenShifter& s, double confidence = 0.2)
{
    s.tracker.outputValid = false;
    s.tracker.confidence = confidence;
    s.updateTarget();
}
} // namespace

// Nearest allowed degree, with and without the held degree's 10-cent advantage.
TEST (PsolaShifterTargets, DegreeSelection)
{
    struct Case
    {
        std::string name;
        Scale scale;
        int held;           // lastDegree before the call, -1 = none
        double inputCents;  // above the tonic C4
        double targetCents; // expected target, above the tonic; NAN = input returned
        int degreeAfter;    // lastDegree after heldTarget
        bool snapDiffers;   // snapTarget ignores the held degree
    };
    const Scale sikah = makeScale ({2, 6, 10, 13, 16, 20, 23});
    const Case cases[] = {
        {"300 Hz against the Sikah degrees", sikah, -1, centsAbove (300.0, kTonicC), 300.0, 6, false},
        {"an octave below", sikah, -1, centsAbove (150.0, kTonicC), -900.0, 6, false},
        {"around the octave: 1190 cents goes up to degree 0", makeScale ({0, 23}), -1, 1190.0, 1200.0, 0,
         false},
        {"around the octave from below: -15 cents", makeScale ({0, 23}), -1, -15.0, 0.0, 0, false},
        {"hysteresis keeps the held degree at 352", makeScale ({6, 8}), 6, 352.0, 300.0, 6, true},
        {"hysteresis gives way at 356", makeScale ({6, 8}), 6, 356.0, 400.0, 8, false},
        {"held degree works an octave up", makeScale ({6, 8}), 6, 1552.0, 1500.0, 6, true},
        // Exact ties need an input whose cents compute exactly: the tonic itself or its octave.
        {"tie between 6 and 18, 300 cents either way: lower index", makeScale ({6, 18}), -1, 0.0, 300.0, 6,
         false},
        {"tie across the octave between 1 and 23: degree 1, above", makeScale ({1, 23}), -1, 1200.0, 1250.0,
         1, false},
        {"tie with the held degree on the other side keeps it", makeScale ({1, 23}), 23, 1200.0, 1150.0, 23,
         true},
        {"held degree no longer allowed has no pull", makeScale ({8}), 6, 305.0, 400.0, 8, false},
        {"bypassed degree passes the input", makeScale ({6, 8}, {6}), -1, 320.0, NAN, 6, false},
        {"bypass of another degree changes nothing", makeScale ({6, 8}, {8}), -1, 320.0, 300.0, 6, false},
        {"no degree allowed", makeScale ({}), 4, 320.0, NAN, 4, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OpenShifter s;
        s.setScale (c.scale.on, c.scale.bypass, kTonicC);
        s.lastDegree = c.held;
        const double hz = hzAtExactCents (kTonicC, c.inputCents);
        // Ties must be exact in double or they are no ties; elsewhere an ulp does not matter.
        const bool tie = c.name.rfind ("tie", 0) == 0;
        ASSERT_NEAR (centsAbove (hz, kTonicC), c.inputCents, tie ? 0.0 : 1e-9) << "test input not exact";
        const double expected =
            std::isnan (c.targetCents) ? hz : kTonicC * std::exp2 (c.targetCents / 1200.0);

        const double snapped = s.scale().snap (hz);
        EXPECT_EQ (s.lastDegree, c.held) << "snapTarget must not change state";
        const double held = s.heldTarget (hz);
        EXPECT_NEAR (held, expected, expected * 1e-12)
            << "input " << c.inputCents << " cents -> " << centsAbove (held, kTonicC) << " cents";
        EXPECT_EQ (s.lastDegree, c.degreeAfter);
        if (!c.snapDiffers)
            EXPECT_EQ (snapped, held);
        else
            EXPECT_NE (snapped, held);
    }
}

TEST (PsolaShifterTargets, NonPositiveInputOrTonicIsReturnedUnchanged)
{
    const Scale sikah = makeScale ({2, 6, 10, 13, 16, 20, 23});
    for (const double tonic : {kTonicC, 0.0, -100.0})
        for (const double hz : {0.0, -300.0, 300.0})
        {
            if (tonic > 0.0 && hz > 0.0)
                continue;
            OpenShifter s;
            s.setScale (sikah.on, sikah.bypass, tonic);
            s.lastDegree = 10;
            EXPECT_EQ (s.scale().snap (hz), hz) << "tonic " << tonic << ", input " << hz;
            EXPECT_EQ (s.heldTarget (hz), hz) << "tonic " << tonic << ", input " << hz;
            EXPECT_EQ (s.lastDegree, 10);
        }
}

// updateTarget turns the held target into the ratio, scaled in cents by amount.
TEST (PsolaShifterTargets, RatioFromAmount)
{
    struct Case
    {
        float amount;
        double inputHz, ratio;
    };
    // 300 Hz against the Sikah degrees: the target 311.127 Hz is 63.05 cents up.
    const Case cases[] = {
        {1.0f, 300.0, 311.12698372208087 / 300.0},             // 1.03709
        {0.5f, 300.0, std::sqrt (311.12698372208087 / 300.0)}, // 1.01838
        {0.0f, 300.0, 1.0},
        {1.0f, 150.0, 155.56349186104043 / 150.0},
    };
    const Scale sikah = makeScale ({2, 6, 10, 13, 16, 20, 23});
    for (const auto& c : cases)
    {
        OpenShifter s;
        s.prepare (44100.0, 512);
        s.setScale (sikah.on, sikah.bypass, kTonicC);
        s.perBlock.amount = c.amount;
        analyseValid (s, c.inputHz, 0.87);
        EXPECT_NEAR (s.targetRatio, c.ratio, 1e-12) << "amount " << c.amount << ", " << c.inputHz << " Hz";
        EXPECT_NEAR (s.detectedHz, c.inputHz, 1e-9);
        EXPECT_EQ (s.period, 44100.0 / c.inputHz);
        EXPECT_EQ (s.confidence, 0.87);
        EXPECT_TRUE (s.voiced);
        EXPECT_EQ (s.unvoicedSamples, 0);
        EXPECT_EQ (s.lastDegree, 6);
    }
    EXPECT_NEAR (std::sqrt (311.12698372208087 / 300.0), 1.01838, 5e-6);
    EXPECT_NEAR (311.12698372208087 / 300.0, 1.03709, 5e-6);
}

TEST (PsolaShifterTargets, BypassedOrEmptyScaleAsksForRatioOne)
{
    for (const auto& scale : {makeScale ({6, 8}, {6}), makeScale ({}), makeScale ({}, {6})})
    {
        OpenShifter s;
        s.prepare (44100.0, 512);
        s.setScale (scale.on, scale.bypass, kTonicC);
        analyseValid (s, 320.0);
        EXPECT_EQ (s.targetRatio, 1.0);
        EXPECT_TRUE (s.voiced);
    }
}

// The tracker's period is limited to 65..1100 Hz before anything is derived from it.
TEST (PsolaShifterTargets, PeriodIsLimited)
{
    OpenShifter s;
    s.prepare (48000.0, 512);
    s.tracker.outputValid = true;
    s.tracker.outputPeriod = 10.0;
    s.updateTarget();
    EXPECT_EQ (s.period, 48000.0 / 1100.0);
    EXPECT_NEAR (s.detectedHz, 1100.0, 1e-9);
    s.tracker.outputPeriod = 5000.0;
    s.updateTarget();
    EXPECT_EQ (s.period, 48000.0 / 65.0);
    EXPECT_NEAR (s.detectedHz, 65.0, 1e-9);
}

// The held degree survives setScale calls that change nothing (every block) and bypass changes,
// and is forgotten when the allowed set or the tonic moves.
TEST (PsolaShifterTargets, SetScaleForgetsTheHeldDegreeOnlyOnRealChanges)
{
    struct Case
    {
        std::string name;
        Scale next;
        double tonic;
        bool keeps;
    };
    const Scale base = makeScale ({6, 8});
    const Case cases[] = {
        {"same flags and tonic", base, kTonicC, true},
        {"bypass flags only", makeScale ({6, 8}, {6, 8, 20}), kTonicC, true},
        {"tonic within 1e-9 relative", base, kTonicC * (1.0 + 0.5e-9), true},
        {"tonic beyond 1e-9 relative", base, kTonicC * (1.0 + 2e-9), false},
        {"another degree allowed", makeScale ({6, 8, 9}), kTonicC, false},
        {"a degree removed", makeScale ({6}), kTonicC, false},
        {"new root", base, 329.6275569128699, false},
    };
    for (const auto& c : cases)
    {
        OpenShifter s;
        EXPECT_FALSE (s.scale().isSet());
        s.setScale (base.on, base.bypass, kTonicC);
        EXPECT_TRUE (s.scale().isSet());
        EXPECT_EQ (s.scale().onMask(), (1u << 6) | (1u << 8));
        s.heldTarget (kTonicC * std::exp2 (310.0 / 1200.0));
        ASSERT_EQ (s.lastDegree, 6);
        s.setScale (c.next.on, c.next.bypass, c.tonic);
        EXPECT_EQ (s.lastDegree, c.keeps ? 6 : -1) << c.name;
        EXPECT_EQ (s.scale().tonicHz(), c.tonic) << c.name;
        for (int i = 0; i < 24; ++i)
            EXPECT_TRUE (s.scale().isOn (i) == c.next.on[i] && s.scale().isBypassed (i) == c.next.bypass[i])
                << c.name;
    }

    // The very first setScale always starts without a held degree, even for an empty set.
    OpenShifter fresh;
    fresh.lastDegree = 3;
    const Scale empty;
    fresh.setScale (empty.on, empty.bypass, kTonicC);
    EXPECT_EQ (fresh.lastDegree, -1);
    EXPECT_EQ (fresh.scale().onMask(), 0u);
}

// At 44.1 kHz (hop 132): release after more than 1102 samples, forget after more than 5292.
TEST (PsolaShifterTargets, ReleaseAndForgetAfterInvalidAnalyses)
{
    OpenShifter s;
    s.prepare (44100.0, 512);
    const Scale sikah = makeScale ({2, 6, 10, 13, 16, 20, 23});
    s.setScale (sikah.on, sikah.bypass, kTonicC);
    analyseValid (s, 300.0, 0.95);
    const double ratio = s.targetRatio;
    ASSERT_GT (ratio, 1.03);

    for (int k = 1; k <= 45; ++k)
    {
        analyseInvalid (s, 0.25);
        EXPECT_EQ (s.unvoicedSamples, 132 * k);
        const bool released = k >= 9, forgotten = k >= 41;
        EXPECT_EQ (s.voiced, !released) << "invalid analysis " << k;
        EXPECT_EQ (s.targetRatio, released ? 1.0 : ratio) << "invalid analysis " << k;
        EXPECT_EQ (s.detectedHz, released ? 0.0 : 44100.0 / (44100.0 / 300.0)) << "invalid analysis " << k;
        EXPECT_EQ (s.confidence, released ? 0.25 : 0.95) << "invalid analysis " << k;
        EXPECT_EQ (s.lastDegree, forgotten ? -1 : 6) << "invalid analysis " << k;
    }

    // A valid analysis picks up again at once.
    analyseValid (s, 300.0);
    EXPECT_TRUE (s.voiced);
    EXPECT_EQ (s.targetRatio, ratio);
    EXPECT_EQ (s.unvoicedSamples, 0);
}

TEST (PsolaShifterTargets, FreshShifterStaysReleasedWithoutOverflow)
{
    OpenShifter s;
    s.prepare (192000.0, 512);
    s.targetRatio = 1.2;
    for (int k = 0; k < 1000; ++k)
        analyseInvalid (s);
    EXPECT_EQ (s.targetRatio, 1.0);
    EXPECT_FALSE (s.voiced);
    EXPECT_EQ (s.unvoicedSamples, 268435456);

    // Counting stops once past 2^28 - 1, so it can never wrap.
    s.unvoicedSamples = 268435455;
    analyseInvalid (s);
    EXPECT_EQ (s.unvoicedSamples, 268435455 + 576);
    analyseInvalid (s);
    EXPECT_EQ (s.unvoicedSamples, 268435455 + 576);
}
