// The built LV2 and VST3 bundles, loaded from the build tree, against TuneProcessor run in-process by
// mirvane_formats_reference: the latency hosts are told, and the audio itself, sample for sample.

#include "PitchMeasure.h"
#include "PluginHosting.h"
#include "TestSignals.h"

namespace
{
using namespace PluginHosting;

class PluginProcessingTest : public PluginFormatTest
{
};

TEST_P (PluginProcessingTest, ReportsTheEngineLatencyAndFollowsLowLatency)
{
    const auto normal = runReference ({}, {});
    EXPECT_EQ (normal.latencyPrepared, 822);

    // An LV2 plug-in tells its latency through an output port that only a run fills in, so hosts
    // read it after the first block; a VST3 plug-in knows it from prepareToPlay on.
    const std::vector<float> silence ((size_t) kBlockSize * 2, 0.0f);
    plugin().prepareToPlay (kSampleRate, kBlockSize);
    process (plugin(), silence);
    EXPECT_TRUE (pumpUntil ([&] { return plugin().getLatencySamples() == normal.latencyPrepared; }))
        << "latency after the first block: " << plugin().getLatencySamples();

    const auto low = runReference (silence, {{"Low Latency", 1.0f}});
    EXPECT_EQ (low.latencyAfter, 403);

    auto* lowLatency = findByName (plugin(), "Low Latency");
    ASSERT_NE (lowLatency, nullptr);
    // The plug-in's message thread reports the change, the engine follows at the next block; a host
    // keeps running blocks meanwhile (LV2 reads the latency from a port each block fills in).
    auto runUntilLatency = [&] (int expected)
    {
        return pumpUntil (
            [&]
            {
                process (plugin(), silence);
                return plugin().getLatencySamples() == expected;
            });
    };
    lowLatency->setValueNotifyingHost (1.0f);
    EXPECT_TRUE (runUntilLatency (low.latencyAfter))
        << "latency with Low Latency on: " << plugin().getLatencySamples();

    lowLatency->setValueNotifyingHost (0.0f);
    EXPECT_TRUE (runUntilLatency (normal.latencyPrepared))
        << "latency with Low Latency off again: " << plugin().getLatencySamples();
}

struct ProcessingCase
{
    const char* label;
    Settings settings;
};

const ProcessingCase kProcessingCases[] = {
    {"defaults", {}},
    {"low latency, root A, half correction, fast retune",
     {{"Low Latency", 1.0f}, {"Root Note", 9.0f / 11.0f}, {"Correction", 0.5f}, {"Retune Speed", 1.0f}}},
    {"vibrato, tuning 430, one extra step and one bypassed",
     {{"Vibrato", 0.5f}, {"Tuning", 15.0f / 51.0f}, {"Deg 150", 1.0f}, {"Bypass 300", 1.0f}}},
};

TEST_P (PluginProcessingTest, ProcessesADetunedVoiceExactlyAsInProcess)
{
    // 1.5 s of a sung phrase: glides, vibrato and drift keep it off the quarter-tone grid.
    const auto voice = TestSignals::sungVoice (kSampleRate, 1.5, 11);

    for (const auto& c : kProcessingCases)
    {
        SCOPED_TRACE (c.label);
        auto fresh = load (GetParam());
        ASSERT_NE (fresh.instance, nullptr);
        auto& instance = *fresh.instance;

        // The settings arrive as a host restores a session, and again as parameter changes. An LV2
        // plug-in gets parameter changes only with its first block, too late to be told to the host
        // before that block runs: a low-latency switch would be heard later than in-process.
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        const auto session = withProcessorBlob (GetParam(), hostState, runReference ({}, c.settings).state);
        ASSERT_GT (session.getSize(), 0u);
        instance.setStateInformation (session.getData(), (int) session.getSize());
        applySettings (instance, c.settings);
        instance.prepareToPlay (kSampleRate, kBlockSize);
        const auto [left, right] = process (instance, voice);
        instance.releaseResources();

        const auto reference = runReference (voice, c.settings);
        ASSERT_EQ (reference.left.size(), voice.size());

        size_t where = 0;
        const float leftError = maxAbsDifference (left, reference.left, &where);
        EXPECT_LE (leftError, 1e-6f) << "left channel differs first at sample " << where << ": "
                                     << left[where] << " hosted, " << reference.left[where] << " in-process";
        const float rightError = maxAbsDifference (right, reference.right, &where);
        EXPECT_LE (rightError, 1e-6f) << "right channel differs at sample " << where;

        // Guards against comparing two silent or untouched signals.
        double inputEnergy = 0, outputEnergy = 0, changed = 0;
        for (size_t i = 0; i < voice.size(); ++i)
        {
            inputEnergy += (double) voice[i] * voice[i];
            outputEnergy += (double) left[i] * left[i];
            changed += std::abs (left[i] - voice[i]);
        }
        EXPECT_GT (outputEnergy, 0.1 * inputEnergy);
        EXPECT_GT (changed, 0.0);
    }
}

// MIDI in reaches the plug-in (LV2 atom input, VST3 event input): a note held with MIDI Targets on is
// where the voice goes, a quarter tone bend included.
TEST_P (PluginProcessingTest, MidiNotesInAreTheTargets)
{
    const auto tone = TestSignals::harmonicTone (205.0, kSampleRate, (int) (1.2 * kSampleRate), 10);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 10240), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 100);

    applySettings (plugin(), {{"MIDI Targets", 1.0f}});
    plugin().prepareToPlay (kSampleRate, kBlockSize);
    const auto output = process (plugin(), tone, midi).first;
    plugin().releaseResources();

    const double hz = PitchMeasure::peakHz (output, (size_t) (0.6 * kSampleRate),
                                            (size_t) (0.5 * kSampleRate), kSampleRate, 150.0, 300.0);
    EXPECT_NEAR (PitchMeasure::cents (hz, 440.0 * std::exp2 (-11.5 / 12.0)), 0.0, 2.0) << hz << " Hz";
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginProcessingTest, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

} // namespace
