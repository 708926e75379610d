#include "AllocationGuard.h"
#include "TestSignals.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <vector>

// The Compare (A/B) switch: on, the output is the input delayed by the reported latency, sample for
// sample; off, the output is exactly the corrected one; the switch fades instead of jumping.

namespace
{
/** Runs a mono voice through a processor in blocks of blockSize; compareOnAt: the first sample of the
    block from which Compare is on (-1: never). Returns the left output. */
std::vector<float> run (TuneProcessor& p, const std::vector<float>& input, int blockSize, int compareOnAt,
                        std::size_t* allocations = nullptr)
{
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += (size_t) blockSize)
    {
        const int n = (int) std::min<size_t> ((size_t) blockSize, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        p.compareOn.store (compareOnAt >= 0 && (int) start >= compareOnAt);
        AllocationGuard guard;
        p.processBlock (buffer, midi);
        if (allocations != nullptr)
            *allocations += guard.count();
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) start);
    }
    return out;
}
} // namespace

TEST (CompareSwitch, OnIsTheInputDelayedByTheLatencySampleForSample)
{
    struct Case
    {
        double rate;
        int block;
        bool lowLatency;
    };
    for (const Case c : {Case{44100.0, 512, false}, Case{48000.0, 64, true}, Case{96000.0, 1000, false}})
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.block));
        TuneProcessor p;
        if (c.lowLatency)
            p.apvts.getParameter (TuneParameters::lowLatency)->setValueNotifyingHost (1.0f);
        p.prepareToPlay (c.rate, c.block);
        const auto voice = TestSignals::sungVoice (c.rate, 1.0);
        const int switchAt = c.block * (int) (0.3 * c.rate / c.block);
        std::size_t allocations = 0;
        const auto out = run (p, voice, c.block, switchAt, &allocations);
        EXPECT_EQ (allocations, 0u);

        const int latency = p.getLatencySamples();
        ASSERT_GT (latency, 0);
        const int fadeEnd = switchAt + (int) std::ceil (CompareSwitch::fadeMs * 0.001 * c.rate);
        int mismatches = 0;
        for (int i = fadeEnd; i < (int) voice.size(); ++i)
            mismatches += out[(size_t) i] != voice[(size_t) (i - latency)] ? 1 : 0;
        EXPECT_EQ (mismatches, 0) << "latency " << latency;
    }
}

TEST (CompareSwitch, OffLeavesTheCorrectedOutputBitIdenticalAndSwitchingFades)
{
    const double rate = 48000.0;
    const auto voice = TestSignals::sungVoice (rate, 1.0);
    TuneProcessor never, toggled;
    never.prepareToPlay (rate, 256);
    toggled.prepareToPlay (rate, 256);
    const auto corrected = run (never, voice, 256, -1);

    // On for a while, then off again: after the fade out, every sample is the corrected one.
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    std::vector<float> out;
    for (size_t start = 0; start + 256 <= voice.size(); start += 256)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, voice.data() + start, 256);
        toggled.compareOn.store (start >= 256 * 40 && start < 256 * 80);
        toggled.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 256);
    }
    const size_t fadeSamples = (size_t) std::ceil (CompareSwitch::fadeMs * 0.001 * rate);
    for (size_t i = 0; i < 256 * 40; ++i)
        ASSERT_EQ (out[i], corrected[i]) << i;
    for (size_t i = 256 * 80 + fadeSamples; i < out.size(); ++i)
        ASSERT_EQ (out[i], corrected[i]) << i;

    // The fade: no step between neighbouring samples larger than the voice's own largest.
    float voiceStep = 0.0f, switchStep = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        voiceStep = std::max (voiceStep, std::abs (voice[i] - voice[i - 1]));
    for (size_t at : {(size_t) 256 * 40, (size_t) 256 * 80})
        for (size_t i = at; i < at + fadeSamples + 1; ++i)
            switchStep = std::max (switchStep, std::abs (out[i] - out[i - 1]));
    EXPECT_LE (switchStep, 1.5f * voiceStep);
}
