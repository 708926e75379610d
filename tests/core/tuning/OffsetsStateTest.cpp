#include "core/tuning/OffsetsState.h"
#include "../StateBlobs.h"
#include "AllocationGuard.h"
#include "TestSignals.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

// The offsets in the saved state and their way to the engine.

namespace
{
StepOffsets::Set offsetsWith (std::initializer_list<std::pair<int, float>> steps)
{
    StepOffsets::Set set{};
    for (const auto& [k, cents] : steps)
        set[(size_t) k] = cents;
    return set;
}

void runBlocks (TuneProcessor& p, int blocks)
{
    juce::AudioBuffer<float> buffer (1, 256);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
}
} // namespace

// Offsets survive a save and restore in a fresh instance; only the non-zero steps are written, in order,
// and a set of zeros writes no OFFSETS at all (the blob is exactly today's).
TEST (OffsetsState, RoundTripWritesOnlyNonZeroSteps)
{
    TuneProcessor source;
    juce::MemoryBlock plain;
    source.getStateInformation (plain);
    auto plainXml = juce::AudioProcessor::getXmlFromBinary (plain.getData(), (int) plain.getSize());
    EXPECT_EQ (plainXml->getChildByName ("OFFSETS"), nullptr);
    EXPECT_EQ (plainXml->getNumChildElements(), 60);

    const auto offsets = offsetsWith ({{23, 49.9f}, {0, -50.0f}, {7, -10.0f}, {12, 0.1f}});
    source.stepOffsets.store (offsets);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    const auto* list = xml->getChildByName ("OFFSETS");
    ASSERT_NE (list, nullptr);
    juce::StringArray written;
    for (const auto* step : list->getChildIterator())
        written.add (step->getStringAttribute ("index") + "=" + step->getStringAttribute ("cents"));
    EXPECT_EQ (written.joinIntoString (" "), "0=-50.0 7=-10.0 12=0.1 23=49.9");

    TuneProcessor restored;
    restore (restored, blob);
    EXPECT_EQ (restored.stepOffsets.load(), offsets);

    // Saving again gives the same bytes: the OFFSETS child did not leak into the parameter tree.
    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (again, blob);

    // A state saved without offsets (every state of earlier versions) resets them to 0.
    restore (restored, plain);
    EXPECT_EQ (restored.stepOffsets.load(), StepOffsets::Set{});
}

// Unusable entries are ignored or clamped; the parameters restore as if the OFFSETS child were not there.
TEST (OffsetsState, BadEntriesAreIgnoredOrClamped)
{
    struct Case
    {
        const char* steps;
        StepOffsets::Set expected;
    };
    const Case cases[] = {
        {R"(<STEP index="3" cents="nan"/><STEP index="4" cents="NaN"/>)", {}},
        {R"(<STEP index="3" cents="inf"/><STEP index="4" cents="-Infinity"/>)", {}},
        {R"(<STEP index="3" cents="1e9"/><STEP index="4" cents="-1e9"/><STEP index="5" cents="1e400"/>)",
         offsetsWith ({{3, 50.0f}, {4, -50.0f}})},
        {R"(<STEP index="3" cents="low"/><STEP index="4" cents="12.3abc"/><STEP index="5"/>)", {}},
        {R"(<STEP index="24" cents="5"/><STEP index="-1" cents="5"/><STEP index="2.5" cents="5"/>)", {}},
        {R"(<STEP index="x" cents="5"/><STEP cents="5"/><STEP index="" cents="5"/>)", {}},
        {R"(<STEP index="6" cents="-12.34"/><STEP index="6" cents="20"/>)", offsetsWith ({{6, -12.3f}})},
        // The restore drops a STEP whose cents are no number before duplicates count.
        {R"(<STEP index="6" cents="bad"/><STEP index="6" cents="20"/>)", offsetsWith ({{6, 20.0f}})},
        {R"(<STEP index=" 9 " cents="5"/><STEP index="09" cents="5"/>)", {}}, // indices are written plainly
        {R"(<STEP index="9" cents=" 7.06 "/><OTHER index="1" cents="3"/>)", offsetsWith ({{9, 7.1f}})},
    };
    for (const auto& c : cases)
    {
        TuneProcessor p;
        p.stepOffsets.store (offsetsWith ({{1, 30.0f}}));
        restore (p, blobOf (juce::String (R"(<PARAMS><PARAM id="s7" value="1"/><OFFSETS>)") + c.steps +
                            "</OFFSETS></PARAMS>"));
        EXPECT_EQ (p.stepOffsets.load(), c.expected) << c.steps;
        EXPECT_EQ (p.apvts.getRawParameterValue ("s7")->load(), 1.0f) << c.steps;
        for (const float v : p.stepOffsets.load())
            EXPECT_TRUE (std::isfinite (v));
    }
}

// Offsets reach the engine with the step toggles, after two blocks that read the same set, without
// allocating; a set keeps reaching it unchanged while nothing is written.
TEST (OffsetsState, HandOverReachesTheEngineWholeAndWithoutAllocating)
{
    TuneProcessor p;
    p.prepareToPlay (44100.0, 256);
    runBlocks (p, 2);
    EXPECT_EQ (p.getEngine().scale().centsOf (7), 350.0);

    auto set = offsetsWith ({{7, -10.0f}, {0, 25.5f}});
    p.stepOffsets.store (set);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    {
        AllocationGuard guard;
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getEngine().scale().centsOf (7), 350.0); // one block: not yet
        p.processBlock (buffer, midi);
        EXPECT_EQ (guard.count(), 0u);
    }
    EXPECT_EQ (p.getEngine().scale().centsOf (7), 340.0);
    EXPECT_EQ (p.getEngine().scale().centsOf (0), 25.5);

    // Offsets that change every block never reach the engine half-way: it keeps the last stable set.
    for (int b = 0; b < 6; ++b)
    {
        set[7] = (float) (b % 2 == 0 ? -20 : -30);
        p.stepOffsets.store (set);
        runBlocks (p, 1);
        EXPECT_EQ (p.getEngine().scale().centsOf (7), 340.0);
    }
    runBlocks (p, 1);
    EXPECT_EQ (p.getEngine().scale().centsOf (7), 320.0);
}

TEST (OffsetsState, ValuesAreKeptAtTenthsOfACentWithinFiftyCents)
{
    const std::pair<double, float> cases[] = {
        {12.34, 12.3f}, {12.35, 12.4f},    {-0.04, 0.0f},       {50.04, 50.0f}, {-77.0, -50.0f},
        {NAN, 0.0f},    {INFINITY, 50.0f}, {-INFINITY, -50.0f}, {1e300, 50.0f}, {0.05, 0.1f},
    };
    for (const auto& [in, out] : cases)
    {
        EXPECT_EQ (StepOffsets::sanitise (in), out) << in;
        EXPECT_FALSE (std::signbit (StepOffsets::sanitise (in)) && out == 0.0f) << in;
    }
}

// The meter and the note name measure against the offset pitch: a tone at 345 cents above E with step 7
// at -10 reads +5 cents from G (340 cents, 3.4 semitones up), not -5 from the grid's 350 (G#).
TEST (OffsetsState, ReadoutsMeasureAgainstTheOffsetTarget)
{
    struct Case
    {
        int step;
        float offset;
        double sungCents;
        float expectedCents;
        int expectedNote;
    };
    const Case cases[] = {
        // Step 7 above E is G half-sharp, named after G (PitchNames), with or without its offset.
        {7, -10.0f, 345.0, 5.0f, 7},
        {7, 0.0f, 345.0, -5.0f, 7},
        {0, 45.0f, 30.0, -15.0f, 4}};
    for (const auto& c : cases)
    {
        TuneProcessor p;
        for (int k = 0; k < 24; ++k)
            p.apvts.getParameter (TuneParameters::degreeId (k))
                ->setValueNotifyingHost (k == c.step ? 1.0f : 0.0f);
        p.stepOffsets.storeOne (c.step, c.offset);
        p.prepareToPlay (44100.0, 512);
        const auto tone =
            TestSignals::harmonicTone (p.currentTonicHz() * std::exp2 (c.sungCents / 1200.0), 44100.0, 44100);
        juce::AudioBuffer<float> buffer (1, 512);
        juce::MidiBuffer midi;
        for (size_t i = 0; i + 512 <= tone.size(); i += 512)
        {
            buffer.copyFrom (0, 0, tone.data() + i, 512);
            p.processBlock (buffer, midi);
        }
        EXPECT_TRUE (p.readoutVoiced.load());
        EXPECT_NEAR (p.readoutCents.load(), c.expectedCents, 1.0f) << c.step << " " << c.offset;
        EXPECT_EQ (p.readoutNote.load(), c.expectedNote) << c.step << " " << c.offset;
    }
}
