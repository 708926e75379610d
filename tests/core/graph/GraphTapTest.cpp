#include "../PlainParameters.h"
#include "../StateBlobs.h"
#include "AllocationGuard.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

// The processor's side of the pitch graph: records per analysis while the graph is shown, nothing else
// changed, and the switch kept in the saved state.

namespace
{
/** Runs a mono signal through in blocks; returns channel 0. Empties the graph queue after every block
    (as the editor would) into records, if given. */
std::vector<float> runWithGraph (TuneProcessor& p, const std::vector<float>& in, int blockSize,
                                 std::vector<PitchRecord>* records = nullptr)
{
    std::vector<float> out (in.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < in.size(); start += (size_t) blockSize)
    {
        const int len = (int) std::min ((size_t) blockSize, in.size() - start);
        buffer.setSize (2, len, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, in.data() + start, len);
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + len, out.begin() + (long) start);
        PitchRecord r;
        while (records != nullptr && p.graphFifo.pop (r))
            records->push_back (r);
    }
    return out;
}

} // namespace

TEST (GraphTap, RecordsDescribeTheInputAndTheCorrectionVibratoIncluded)
{
    // A steady tone 30 cents above step 4 of the root, fully corrected at the fastest speed, with vibrato.
    TuneProcessor p;
    for (int k = 0; k < 24; ++k)
        setPlain (p, "s" + juce::String (k), k == 4 ? 1.0f : 0.0f);
    setPlain (p, "speed", 100.0f);
    setPlain (p, "vibrato", 40.0f); // 20 cents of depth
    p.prepareToPlay (44100.0, 256);
    const double stepHz = p.currentTonicHz() * std::exp2 (200.0 / 1200.0);
    const double inputHz = stepHz * std::exp2 (30.0 / 1200.0);
    const auto tone = TestSignals::harmonicTone (inputHz, 44100.0, 44100 * 2);

    runWithGraph (p, tone, 256);
    EXPECT_EQ (p.graphFifo.size(), 0u) << "nothing is queued while the graph is off";

    p.graphShown = true;
    std::vector<PitchRecord> records;
    runWithGraph (p, tone, 256, &records);

    // One record every 3 ms (132 samples), in time order.
    EXPECT_NEAR ((double) records.size(), 2.0 * 44100.0 / 132.0, 2.0);
    double minCents = 1e9, maxCents = -1e9;
    for (size_t i = 1; i < records.size(); ++i)
    {
        const auto& r = records[i];
        ASSERT_NEAR (r.seconds - records[i - 1].seconds, 132.0 / 44100.0, 1e-9);
        ASSERT_TRUE (r.voiced);
        ASSERT_NEAR (1200.0 * std::log2 (r.detectedHz / inputHz), 0.0, 5.0) << "record " << i;
        ASSERT_EQ (r.targetStep, 4);
        const double corrected = 1200.0 * std::log2 (r.detectedHz * r.ratio / stepHz);
        minCents = std::min (minCents, corrected);
        maxCents = std::max (maxCents, corrected);
    }
    // The corrected pitch swings around the step by the vibrato's depth.
    EXPECT_NEAR (0.5 * (minCents + maxCents), 0.0, 5.0);
    EXPECT_NEAR (maxCents - minCents, 40.0, 6.0);
}

TEST (GraphTap, ShownGraphChangesNoOutputBitAndNeverAllocates)
{
    const auto voice = TestSignals::sungVoice (48000.0, 4.0);
    std::vector<float> outputs[2];
    for (int shown = 0; shown < 2; ++shown)
    {
        TuneProcessor p;
        setPlain (p, "vibrato", 40.0f);
        p.graphShown = shown == 1;
        p.prepareToPlay (48000.0, 480);
        // The queue fills after about three seconds with nobody reading it: pushes then drop.
        outputs[shown] = runWithGraph (p, voice, 480);
        EXPECT_EQ (p.graphFifo.size(), shown == 1 ? PitchRecordFifo::capacity : 0u);
    }
    ASSERT_EQ (outputs[0].size(), outputs[1].size());
    EXPECT_EQ (std::memcmp (outputs[0].data(), outputs[1].data(), outputs[0].size() * sizeof (float)), 0);

    // With the graph shown, every block size, a consumer draining, and a full queue: no allocation.
    TuneProcessor p;
    p.graphShown = true;
    p.prepareToPlay (48000.0, 480);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    PitchRecord r;
    for (int blockSize : {480, 1, 7, 333})
        for (int start = 0; start + blockSize <= (int) voice.size(); start += blockSize * 5)
        {
            buffer.setSize (2, blockSize, false, false, true);
            buffer.copyFrom (0, 0, voice.data() + start, blockSize);
            buffer.copyFrom (1, 0, voice.data() + start, blockSize);
            AllocationGuard guard;
            p.processBlock (buffer, midi);
            ASSERT_EQ (guard.count(), 0u) << "block size " << blockSize << " at sample " << start;
            if (blockSize == 7)
                while (p.graphFifo.pop (r))
                {
                }
        }
}

TEST (GraphTap, SwitchIsSavedAsTheRootAttributeAndOnlyOneMeansOn)
{
    // Saved: graph="1" while shown, nothing otherwise; a new processor reads it back.
    for (const bool shown : {false, true})
    {
        TuneProcessor saved;
        saved.graphShown = shown;
        juce::MemoryBlock blob;
        saved.getStateInformation (blob);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->hasAttribute ("graph"), shown);
        if (shown)
            EXPECT_EQ (xml->getStringAttribute ("graph"), "1");

        TuneProcessor restored;
        restored.graphShown = !shown;
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (restored.graphShown.load(), shown);
        EXPECT_FALSE (restored.apvts.state.hasProperty ("graph")) << "not a property of the parameter tree";
    }

    // Anything but "1" means off, and the parameters beside it still load.
    struct Case
    {
        const char* attribute; // nullptr: absent
        bool shown;
    };
    const Case cases[] = {{"1", true}, {nullptr, false}, {"0", false},   {"true", false}, {"yes", false},
                          {"", false}, {" 1", false},    {"1.0", false}, {"2", false},    {"on", false}};
    for (const auto& c : cases)
    {
        juce::String xml = "<PARAMS";
        if (c.attribute != nullptr)
            xml << " graph=\"" << c.attribute << "\"";
        xml << "><PARAM id=\"amount\" value=\"37.0\"/></PARAMS>";
        TuneProcessor p;
        p.graphShown = !c.shown;
        const auto blob = blobOf (xml);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (p.graphShown.load(), c.shown) << xml;
        EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("amount")->load(), 37.0f) << xml;
    }
}
