/*
 * Tests where placeGridLines puts the pitch grid's lines and what graphPitchName calls them. Each
 * case builds a GridScale from a root index, a tuning frequency, enabled and bypass masks and
 * sometimes per-step offsets. It then asks for the lines inside a window given in cents above 440
 * Hz. Every returned line is checked for its place above the tonic, its short name and its root
 * and bypass marks. Nonsense input must give no lines, and the output never exceeds the capacity
 * passed in.
 */
#include "editor/graph/PitchGrid.h"
#include "core/Maqamat.h"
#include "core/PitchNames.h"
#include "editor/graph/GraphNoteNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Sets bit k for each listed step, so k must stay below 32; listing a step twice just sets the
// same bit again.
std::uint32_t maskOf (std::initializer_list<int> steps)
{
    std::uint32_t m = 0;
    for (int k : steps)
        m |= 1u << k;
    return m;
}

// Builds the same kind of mask from a step pattern, one bit for each true entry among the
// kNumSteps steps.
std::uint32_t maskOf (const StepPattern& pattern)
{
    std::uint32_t m = 0;
    for (int k = 0; k < kNumSteps; ++k)
        if (pattern[(size_t) k])
            m |= 1u << k;
    return m;
}

/** A line as a reader checks it: cents above the tonic, its name, root and bypass marks. */
struct Expected
{
    double centsAboveTonic;
    const char* name;
    // Both marks default to false, so an ordinary line in a case needs only its place and name.
    bool isRoot = false;
    bool bypassed = false;
};
} // namespace

TEST (PitchGrid, LinesSitAtTheEnabledStepsOfEveryOctaveInView)
{
    struct Case
    {
        const char* what;
        int rootIndex;
        double tuningHz;
        std::uint32_t enabled, bypass;
        double fromCents, toCents; ///< view, above the tonic
        std::vector<Expected> lines;
    };
    // Sikah's enabled steps are looked up by name in the maqam table rather than listed by hand.
    const std::uint32_t sikah = maskOf (stepPattern (kMaqamat[(size_t) maqamIndexOf ("Sikah")]));
    // Each case lists its lines lowest first, in the order placeGridLines returns them; a step
    // whose line falls outside the window, such as step 12 at 600 cents in the 432 Hz case, is
    // absent.
    const Case cases[] = {
        {"C, three steps, the root in two octaves",
         0,
         440.0,
         maskOf ({0, 4, 14}),
         0,
         -100.0,
         1300.0,
         {{0, "C", true}, {200, "D"}, {700, "G"}, {1200, "C", true}}},
        // Sikah's tonic is a quarter tone below the root: its step 23 shows up just under each root line.
        {"Sikah on E",
         4,
         440.0,
         sikah,
         0,
         -300.0,
         1500.0,
         {{-200, "D"},
          {-50, "E\xc2\xbd\xe2\x99\xad"},
          {0, "E", true},
          {100, "F"},
          {300, "G"},
          {500, "A"},
          {650, "B\xc2\xbd\xe2\x99\xad"},
          {800, "C"},
          {1000, "D"},
          {1150, "E\xc2\xbd\xe2\x99\xad"},
          {1200, "E", true},
          {1300, "F"},
          {1500, "G"}}},
        {"A at 432 Hz, bypassed root, a quarter tone below it",
         9,
         432.0,
         maskOf ({0, 12, 23}),
         maskOf ({0, 5}),
         -100.0,
         100.0,
         {{-50, "A\xc2\xbd\xe2\x99\xad"}, {0, "A", true, true}}},
        {"nothing enabled: the root alone",
         7,
         440.0,
         0,
         0,
         -1300.0,
         1300.0,
         {{-1200, "G", true}, {0, "G", true}, {1200, "G", true}}},
        {"half-sharps above C, F and below",
         0,
         440.0,
         maskOf ({1, 11, 23}),
         maskOf ({11}),
         -60.0,
         600.0,
         {{-50, "B\xc2\xbd\xe2\x99\xaf"},
          {0, "C", true},
          {50, "C\xc2\xbd\xe2\x99\xaf"},
          {550, "F\xc2\xbd\xe2\x99\xaf", false, true}}},
    };

    for (const auto& c : cases)
    {
        GridScale scale;
        scale.rootIndex = c.rootIndex;
        // Derives the root's frequency by counting semitones from A, index 9. For example,
        // rootIndex 4 at 440 Hz gives 440 * 2^(-5/12), about 329.63 Hz.
        scale.tonicHz = c.tuningHz * std::pow (2.0, (c.rootIndex - 9) / 12.0);
        scale.enabledMask = c.enabled;
        scale.bypassMask = c.bypass;
        // The window and the returned line positions are both in cents above 440 Hz, so C at 440
        // Hz sits at -900 and its window runs from -1000 to 400.
        const double tonicCents = 1200.0 * std::log2 (scale.tonicHz / 440.0);

        GridLine lines[64];
        const int n = placeGridLines (scale, tonicCents + c.fromCents, tonicCents + c.toCents, lines, 64);
        ASSERT_EQ (n, (int) c.lines.size()) << c.what;
        for (int i = 0; i < n; ++i)
        {
            const auto& want = c.lines[(size_t) i];
            const auto& got = lines[i];
            EXPECT_NEAR (got.cents - tonicCents, want.centsAboveTonic, 1e-6) << c.what << ", line " << i;
            EXPECT_EQ (graphPitchName (got.pitchClass24, true), juce::String::fromUTF8 (want.name))
                << c.what << ", line " << i;
            EXPECT_EQ (got.isRoot, want.isRoot) << c.what << ", line " << i;
            EXPECT_EQ (got.bypassed, want.bypassed) << c.what << ", line " << i;
        }
    }
}

TEST (PitchGrid, NoLinesFromANonsenseTonicAndNeverMoreThanAsked)
{
    GridLine lines[96];
    GridScale scale;
    scale.enabledMask = 0xFFFFFFu;
    for (double tonic :
         {0.0, -100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        scale.tonicHz = tonic;
        // Even with every step enabled, a zero, negative, NaN or infinite tonic gives zero lines.
        EXPECT_EQ (placeGridLines (scale, -1200.0, 1200.0, lines, 96), 0) << tonic;
    }
    scale.tonicHz = 261.6;
    EXPECT_EQ (placeGridLines (scale, -1200.0, std::numeric_limits<double>::quiet_NaN(), lines, 96), 0);

    // All 24 steps over five octaves would be 120 lines: the lowest 96 come back, in order.
    const int n = placeGridLines (scale, -3000.0, 3000.0, lines, 96);
    ASSERT_EQ (n, 96);
    // With no offsets, 24 steps an octave means exactly 50 cents between neighbours, so the 96
    // lines returned are consecutive with none skipped.
    for (int i = 1; i < n; ++i)
        EXPECT_NEAR (lines[i].cents - lines[i - 1].cents, 50.0, 1e-9);
    EXPECT_GE (lines[0].cents, -3000.0);
}

TEST (PitchGrid, EveryQuarterToneHasOneShortName)
{
    // Semitones as the keyboard writes them; each quarter tone after its nearest natural note.
    const char* const expected[24] = {"C",  "C½♯", "C#", "D½♭", "D",  "D½♯", "D#", "E½♭",
                                      "E",  "E½♯", "F",  "F½♯", "F#", "G½♭", "G",  "G½♯",
                                      "G#", "A½♭", "A",  "A½♯", "A#", "B½♭", "B",  "B½♯"};
    for (int q = 0; q < 24; ++q)
        for (bool english : {false, true})
        {
            // In Arabic, the traditional degree name where there is one (راست، سيكاه ...).
            EXPECT_EQ (graphPitchName (q, english),
                       english ? juce::String::fromUTF8 (expected[q]) : PitchNames::arabic (q, false))
                << q;
            // Pitch classes wrap every 24, so q + 24 and q - 24 name the same note as q.
            EXPECT_EQ (graphPitchName (q + 24, english), graphPitchName (q, english));
            EXPECT_EQ (graphPitchName (q - 24, english), graphPitchName (q, english));
        }
}

TEST (PitchGrid, StepOffsetsMoveTheirLinesAndTheRootsToo)
{
    GridScale scale;
    // With root A at 440 Hz the tonic is 0 cents, so each line's cents are already measured above
    // the tonic.
    scale.tonicHz = 440.0; // A: 0 cents above 440 Hz
    scale.rootIndex = 9;
    scale.enabledMask = (1u << 0) | (1u << 7);
    scale.stepOffsetCents[7] = -14.0f;
    scale.stepOffsetCents[0] = 6.0f;
    scale.stepOffsetCents[3] = std::numeric_limits<float>::quiet_NaN(); // not enabled: never read as a line

    GridLine lines[8];
    const int n = placeGridLines (scale, -100.0, 1100.0, lines, 8);
    ASSERT_EQ (n, 2);
    EXPECT_NEAR (lines[0].cents, 6.0, 1e-9);
    EXPECT_TRUE (lines[0].isRoot);
    // Step 7 sits at 7 * 50 = 350 cents, and its -14 offset moves it to 336.
    EXPECT_NEAR (lines[1].cents, 336.0, 1e-6);
    // A is pitch class 18 among the 24, and (18 + 7) mod 24 = 1, which is C½♯.
    EXPECT_EQ (graphPitchName (lines[1].pitchClass24, true), juce::String::fromUTF8 ("C½♯"))
        << "named by its step";
}
