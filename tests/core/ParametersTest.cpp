/*
 * Pins the processor's parameter list against a hand-written table of identifiers, display names,
 * kinds, ranges, steps and defaults for all sixty, in host order. Further tests check the items of
 * the two choice parameters, the retune speed's text conversion both ways, and that the
 * processor's tonic frequency follows the root and tuning parameters. The table holds plain
 * values, so each check converts the parameter's normalised default back before comparing.
 */
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Selects which JUCE parameter class the row's parameter must be.
enum class Kind
{
    choice,
    floating,
    boolean
};

struct ParamRow
{
    juce::String id;
    juce::String name;
    Kind kind;
    float start, end, interval, defaultValue; // plain values; a choice's range is its item indices
    // Only choice rows set this; the others leave it at zero and never read it.
    int numItems = 0;
};

std::vector<ParamRow> expectedParameters()
{
    std::vector<ParamRow> rows = {
        {"maqam", "Maqam", Kind::choice, 0, 55, 1, 42, 56},
        {"root", "Root Note", Kind::choice, 0, 11, 1, 4, 12},
        {"amount", "Correction", Kind::floating, 0, 100, 0.1f, 100},
        {"speed", "Retune Speed", Kind::floating, 0, 100, 1, 90},
        {"mix", "Mix", Kind::floating, 0, 100, 0.1f, 100},
        {"tuning", "Tuning", Kind::floating, 415, 466, 0.1f, 440},
        {"roothf", "Root Half-flat", Kind::boolean, 0, 1, 1, 0},
        {"lowlat", "Low Latency", Kind::boolean, 0, 1, 1, 0},
        {"vibrato", "Vibrato", Kind::floating, 0, 100, 0.1f, 0},
        {"formant", "Formant Shift", Kind::floating, -12, 12, 0.01f, 0},
    };
    // Seven of the 24 step toggles start on; each step's name carries 50 times its index, so s2 is
    // named "Deg 100".
    const std::set<int> defaultSteps{2, 6, 10, 13, 16, 20, 23};
    for (int k = 0; k < 24; ++k)
        rows.push_back ({"s" + juce::String (k), "Deg " + juce::String (50 * k), Kind::boolean, 0, 1, 1,
                         defaultSteps.count (k) ? 1.0f : 0.0f});
    for (int k = 0; k < 24; ++k)
        rows.push_back (
            {"b" + juce::String (k), "Bypass " + juce::String (50 * k), Kind::boolean, 0, 1, 1, 0});
    // Ten fixed rows, 24 step toggles, 24 bypass toggles and these two make the sixty the test
    // asserts.
    rows.push_back ({"natural", "Natural", Kind::floating, 0, 100, 0.1f, 0});
    rows.push_back ({"miditargets", "MIDI Targets", Kind::boolean, 0, 1, 1, 0});
    return rows;
}
} // namespace

TEST (Parameters, AllSixtyInOrderWithTheirRangesAndDefaults)
{
    TuneProcessor processor;
    const auto& params = processor.getParameters();
    const auto rows = expectedParameters();
    // Both sizes are asserted so a mismatch fails before rows and parameters are indexed side by
    // side.
    ASSERT_EQ (params.size(), 60);
    ASSERT_EQ (rows.size(), 60u);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.id.toStdString());
        // The cast gives access to the identifier and range; a failed cast stops this row before
        // it is dereferenced.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        // A skew of 1 with no symmetric skew keeps the normalised mapping linear.
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
        if (row.kind == Kind::floating)
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterFloat*> (p), nullptr);
            EXPECT_FLOAT_EQ (range.interval, row.interval);
        }
        else if (row.kind == Kind::choice)
        {
            auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (choice->choices.size(), row.numItems);
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p), nullptr);
        }

        // The default is both what a fresh instance holds and what the parameter reports as default.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (row.id)->load(), row.defaultValue);
    }
}

TEST (Parameters, ChoiceItemsAreTheCatalogueAndTheNoteNames)
{
    TuneProcessor processor;
    auto* maqam = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("maqam"));
    auto* root = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("root"));
    ASSERT_NE (maqam, nullptr);
    ASSERT_NE (root, nullptr);
    // Index 42 is the table's default for maqam, and 55 is the last of the 56 items.
    EXPECT_EQ (maqam->choices[0], juce::String::fromUTF8 ("راست"));
    EXPECT_EQ (maqam->choices[42], juce::String::fromUTF8 ("سيكاه"));
    EXPECT_EQ (maqam->choices[55], juce::String::fromUTF8 ("كروماتيك"));
    // Twelve sharp-spelled names from C, so the root default of 4 is E.
    EXPECT_EQ (root->choices.joinIntoString (" "), "C C# D D# E F F# G G# A A# B");
}

TEST (Parameters, SpeedTextBothWays)
{
    struct
    {
        float value;
        const char* text;
    } toText[] = {{90, "4 ms"},   {100, "0 ms"}, {0, "400 ms"}, {50, "100 ms"},
                  {-3, "400 ms"}, {150, "0 ms"}, {95, "1 ms"}};
    for (auto c : toText)
        EXPECT_EQ (TuneParameters::speedToText (c.value), c.text) << "value " << c.value;

    struct
    {
        const char* text;
        float value;
    } toValue[] = {{"4 ms", 90},      {"1000", 0},    {"400 ms", 0},  {"0 ms", 100},   {"100", 50},
                   {"", 100},         {"abc", 100},   {"-4 ms", 90},  {"  25ms ", 75}, {"1-2", 100},
                   {"4.5.6 ms", 100}, {"1e2 ms", 50}, {"4 5 ms", 100}};
    for (auto c : toValue)
        EXPECT_NEAR (TuneParameters::textToSpeed (c.text), c.value, 1e-4) << "text '" << c.text << "'";

    // The parameter itself uses these conversions: its default reads "4 ms".
    TuneProcessor processor;
    auto* speed = processor.apvts.getParameter ("speed");
    EXPECT_EQ (speed->getCurrentValueAsText(), "4 ms");
    // Going through the normalised value confirms the parameter's own parser maps the default's
    // text back to 90.
    EXPECT_NEAR (speed->convertFrom0to1 (speed->getValueForText ("4 ms")), 90.0f, 1e-4);
}

TEST (Parameters, TonicFollowsRootAndTuning)
{
    TuneProcessor processor;
    // Sends a plain value as a host would, after converting it to the normalised range.
    auto set = [&] (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    };
    struct
    {
        int root;
        float tuning;
        // Expected values equal tuning * 2^((root - 9) / 12), so root 9 is the tuning itself and
        // root 0 at 440 gives 440 * 2^-0.75, about 261.63 Hz.
        double hz;
    } cases[] = {{9, 440, 440.0},
                 {0, 440, 261.6255653005986},
                 {4, 440, 329.6275569128699},
                 {11, 440, 493.8833012561241},
                 {9, 415, 415.0},
                 {0, 466, 466.0 * std::pow (2.0, -0.75)}};
    for (auto c : cases)
    {
        set ("root", (float) c.root);
        set ("tuning", c.tuning);
        // The tolerance scales with the frequency, so every case is held to the same relative
        // precision.
        EXPECT_NEAR (processor.currentTonicHz(), c.hz, 1e-9 * c.hz)
            << "root " << c.root << " tuning " << c.tuning;
    }
}
