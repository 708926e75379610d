#include "AllocationGuard.h"
#include "MessageLoop.h"
#include "TestSignals.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

// Hosts hand the processor buffers shaped by the bus layout, blocks longer than they announced, and run
// it on an audio thread of their own. Every accepted layout must play what the mono chain plays, and
// an oversized block must neither allocate nor sound different.

namespace
{
using Channels = std::vector<std::vector<float>>;

/** Runs `input` (one vector per input channel) through a processor in the given layout, in blocks of
    blockSize. Output-only channels are filled with a loud stale signal before each block, as a wrapper
    that reuses its buffer leaves them. Returns one vector per output channel. */
Channels runInLayout (const Channels& input, int outputs, int blockSize, int preparedBlock = 512)
{
    const int inputs = (int) input.size();
    TuneProcessor p;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
    layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
    EXPECT_TRUE (p.setBusesLayout (layout));
    p.prepareToPlay (44100.0, preparedBlock);

    const int n = (int) input[0].size();
    const int width = std::max (inputs, outputs);
    Channels output ((size_t) outputs, std::vector<float> ((size_t) n));
    juce::AudioBuffer<float> buffer (width, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < n; start += blockSize)
    {
        const int len = std::min (blockSize, n - start);
        buffer.setSize (width, len, false, false, true);
        for (int ch = 0; ch < width; ++ch)
            for (int i = 0; i < len; ++i)
                buffer.setSample (ch, i, ch < inputs ? input[(size_t) ch][(size_t) (start + i)] : 0.9f);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < outputs; ++ch)
            std::copy_n (buffer.getReadPointer (ch), len, output[(size_t) ch].begin() + start);
    }
    return output;
}

float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs (a[i] - b[i]));
    return worst;
}
} // namespace

TEST (HostTortureLayouts, EveryAcceptedLayoutPlaysTheMonoChain)
{
    const auto voice = TestSignals::sungVoice (44100.0, 1.0, 17);
    const auto other = TestSignals::sungVoice (44100.0, 1.0, 29);
    std::vector<float> mix (voice.size());
    for (size_t i = 0; i < voice.size(); ++i)
        mix[i] = 0.5f * (voice[i] + other[i]);

    struct Case
    {
        int inputs, outputs;
        Channels input;
        const std::vector<float>* mono; ///< what the 1 -> 1 chain is fed
    };
    const Case cases[] = {
        {1, 1, {voice}, &voice},
        {1, 2, {voice}, &voice}, // the second output channel is not an input
        {2, 1, {voice, other}, &mix},
        {2, 2, {voice, other}, &mix},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inputs) + " in, " + juce::String (c.outputs) + " out");
        const auto reference = runInLayout ({*c.mono}, 1, 256)[0];
        const auto output = runInLayout (c.input, c.outputs, 256);
        ASSERT_EQ ((int) output.size(), c.outputs);
        for (int ch = 0; ch < c.outputs; ++ch)
            EXPECT_EQ (maxDifference (output[(size_t) ch], reference), 0.0f) << "output channel " << ch;
    }
}

TEST (HostTortureLayouts, ABlockLongerThanPreparedNeitherAllocatesNorSoundsDifferent)
{
    constexpr int prepared = 512;
    constexpr int oversized = 20000; // longer than prepared, and than the smallest working capacity
    const auto voice = TestSignals::sungVoice (44100.0, 2.0, 5);

    // The same processor prepared for the long blocks is the reference.
    const auto reference = runInLayout ({voice}, 2, oversized, oversized);

    TuneProcessor p;
    p.prepareToPlay (44100.0, prepared);
    juce::AudioBuffer<float> buffer (2, oversized);
    juce::MidiBuffer midi;
    std::vector<float> output (voice.size());
    std::size_t allocations = 0;
    for (int start = 0; start < (int) voice.size(); start += oversized)
    {
        const int len = std::min (oversized, (int) voice.size() - start);
        buffer.setSize (2, len, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, voice.data() + start, len);
        {
            AllocationGuard guard;
            p.processBlock (buffer, midi);
            allocations += guard.count();
        }
        std::copy_n (buffer.getReadPointer (0), len, output.begin() + start);
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (maxDifference (output, reference[0]), 0.0f);
}

// The host hears of a latency change from the message thread, never from the audio thread, and the
// engine moves to the new latency only once the host has been told.
TEST (HostTortureLayouts, ALatencyChangeIsReportedFromTheMessageThreadBeforeTheEngineSwitches)
{
    struct LatencyListener : juce::AudioProcessorListener
    {
        std::atomic<int> reports{0}, reportsOffMessageThread{0};
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            if (!details.latencyChanged)
                return;
            ++reports;
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++reportsOffMessageThread;
        }
    };

    TuneProcessor p;
    p.prepareToPlay (44100.0, 256);
    const int normal = p.getLatencySamples();
    LatencyListener host;
    p.addListener (&host);

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    auto blockOnAudioThread = [&]
    {
        std::thread audio (
            [&]
            {
                buffer.clear();
                p.processBlock (buffer, midi);
            });
        audio.join();
    };

    for (const bool low : {true, false})
    {
        SCOPED_TRACE (low ? "switching on" : "switching off");
        p.apvts.getParameter (TuneParameters::lowLatency)->setValueNotifyingHost (low ? 1.0f : 0.0f);
        blockOnAudioThread();
        EXPECT_EQ (host.reportsOffMessageThread.load(), 0);
        EXPECT_EQ (p.getEngine().latencySamples(), p.getLatencySamples())
            << "the engine ran ahead of the report";

        const int before = host.reports.load();
        for (int i = 0; i < 100 && host.reports.load() == before; ++i)
            MessageLoop::runFor (10);
        EXPECT_EQ (host.reports.load(), before + 1);
        EXPECT_EQ (host.reportsOffMessageThread.load(), 0);
        EXPECT_EQ (p.getLatencySamples() < normal, low);

        blockOnAudioThread();
        EXPECT_EQ (p.getEngine().latencySamples(), p.getLatencySamples());
    }
    p.removeListener (&host);
}
