#include "MessageLoop.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <random>
#include <thread>

// What a strict plug-in validator does to a processor: every common rate and awkward block sizes,
// noise and voice, parameters automated at every block. The output must stay clean and the
// reported latency must always be the engine's.

namespace
{
struct Outcome
{
    int nonFinite = 0, subnormal = 0, latencyMismatches = 0;
    float peak = 0.0f;
};

Outcome torture (double rate, int blockSize, const std::vector<float>& input, std::uint32_t seed)
{
    constexpr int preparedBlock = 512;
    TuneProcessor p;
    p.prepareToPlay (rate, preparedBlock);

    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    auto& params = p.getParameters();

    Outcome outcome;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int n = (int) input.size();
    for (int start = 0; start < n; start += blockSize)
    {
        // Three random parameters per block, low latency included, at random values in range.
        for (int i = 0; i < 3; ++i)
            params[(int) (rng() % (unsigned) params.size())]->setValueNotifyingHost (unit (rng));

        const int len = std::min (blockSize, n - start);
        buffer.setSize (2, len, false, false, true);
        buffer.copyFrom (0, 0, input.data() + start, len);
        buffer.copyFrom (1, 0, input.data() + start, len);
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < len; ++i)
            {
                const float x = buffer.getSample (ch, i);
                if (!std::isfinite (x))
                    ++outcome.nonFinite;
                else if (x != 0.0f && std::abs (x) < FLT_MIN)
                    ++outcome.subnormal;
                else
                    outcome.peak = std::max (outcome.peak, std::abs (x));
            }
        if (p.getLatencySamples() != p.getEngine().latencySamples())
            ++outcome.latencyMismatches;
    }
    return outcome;
}
} // namespace

TEST (HostTorture, EveryRateAndBlockSizeWithAutomation)
{
    const double rates[] = {8000, 22050, 44100, 48000, 88200, 96000, 192000};
    const int blockSizes[] = {1, 7, 64, 512, 4096, 10000}; // the last is longer than prepared
    std::uint32_t seed = 1;

    for (double rate : rates)
    {
        const int n = (int) (0.4 * rate);
        const auto voice = TestSignals::sungVoice (rate, 0.4, 17, 110.0, std::min (520.0, 0.2 * rate));
        const auto noise = TestSignals::noise (n, 0.7f, 23);
        for (int blockSize : blockSizes)
            for (const auto* input : {&voice, &noise})
            {
                const auto o = torture (rate, blockSize, *input, seed++);
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (blockSize) + ", " +
                              (input == &voice ? "voice" : "noise"));
                EXPECT_EQ (o.nonFinite, 0);
                EXPECT_EQ (o.subnormal, 0);
                EXPECT_EQ (o.latencyMismatches, 0);
                EXPECT_LT (o.peak, 4.0f); // the crossfade gain can lift a peak, never explode it
            }
    }
}

TEST (HostTorture, HostileSamplesBecomeSilenceNotNoise)
{
    TuneProcessor p;
    p.prepareToPlay (44100.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const float hostile[] = {std::nanf (""), INFINITY, -INFINITY, 1e6f, -1e7f, FLT_MIN / 4, 0.0f};
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                buffer.setSample (ch, i, hostile[(size_t) (block + i) % 7]);
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
            {
                const float x = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (x));
                ASSERT_LT (std::abs (x), 1e-3f);
            }
    }
}

TEST (HostTorture, NonNumbersWrittenByAHostDoNotSilenceTheOutput)
{
    // A misbehaving host can store anything in a parameter; the chain must keep producing sound.
    const auto voice = TestSignals::harmonicTone (220.0, 44100.0, 44100);
    for (const char* id : {"amount", "speed", "mix", "vibrato", "tuning", "root"})
        for (float bad : {std::nanf (""), INFINITY, -INFINITY})
        {
            TuneProcessor p;
            p.prepareToPlay (44100.0, 512);
            p.apvts.getRawParameterValue (id)->store (bad);
            juce::AudioBuffer<float> buffer (1, 512);
            juce::MidiBuffer midi;
            float peak = 0.0f;
            for (int start = 0; start + 512 <= (int) voice.size(); start += 512)
            {
                buffer.copyFrom (0, 0, voice.data() + start, 512);
                p.processBlock (buffer, midi);
                for (int i = 0; i < 512; ++i)
                {
                    ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << id << " = " << bad;
                    peak = std::max (peak, std::abs (buffer.getSample (0, i)));
                }
            }
            EXPECT_GT (peak, 0.1f) << id << " = " << bad;
        }
}

TEST (HostTorture, StateSurvivesARoundTripMidStream)
{
    TuneProcessor a;
    a.prepareToPlay (48000.0, 128);
    std::mt19937 rng (3);
    for (auto* param : a.getParameters())
        param->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
    // A low-latency switch reaches the host through the message thread, as in a host.
    MessageLoop::runFor (250);

    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    buffer.clear();
    a.processBlock (buffer, midi);

    juce::MemoryBlock state;
    a.getStateInformation (state);
    TuneProcessor b;
    b.setStateInformation (state.getData(), (int) state.getSize());
    b.prepareToPlay (48000.0, 128);
    b.processBlock (buffer, midi);

    for (auto* param : a.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        EXPECT_EQ (a.apvts.getRawParameterValue (id)->load(), b.apvts.getRawParameterValue (id)->load())
            << id;
    }
    EXPECT_EQ (a.getLatencySamples(), b.getLatencySamples());
}

// A host automates from its own thread (and saves the session there) while the audio thread runs:
// every block must stay clean and report the engine's latency, whatever the other thread just wrote.
// Run under ThreadSanitizer in CI, where a race on the way from a parameter to the engine fails it.
TEST (HostTorture, AutomationAndStateSavesFromASecondThreadWhileAudioRuns)
{
    constexpr double rate = 44100.0;
    constexpr int blockSize = 128;
    TuneProcessor p;
    p.prepareToPlay (rate, blockSize);
    const auto voice = TestSignals::sungVoice (rate, 1.0, 17, 110.0, 520.0);

    std::atomic<bool> stop{false};
    std::thread automation (
        [&]
        {
            std::mt19937 rng (11);
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);
            auto& params = p.getParameters();
            for (int round = 0; !stop.load() || round < 200; ++round)
            {
                params[(int) (rng() % (unsigned) params.size())]->setValueNotifyingHost (unit (rng));
                if (round % 50 == 0)
                {
                    juce::MemoryBlock state;
                    p.getStateInformation (state);
                }
                std::this_thread::yield();
            }
        });

    Outcome outcome;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Two passes over the take: about 700 blocks, each overlapping the other thread's writes.
    for (int pass = 0; pass < 2; ++pass)
        for (int start = 0; start + blockSize <= (int) voice.size(); start += blockSize)
        {
            buffer.copyFrom (0, 0, voice.data() + start, blockSize);
            buffer.copyFrom (1, 0, voice.data() + start, blockSize);
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (!std::isfinite (buffer.getSample (ch, i)))
                        ++outcome.nonFinite;
            if (p.getLatencySamples() != p.getEngine().latencySamples())
                ++outcome.latencyMismatches;
        }
    stop = true;
    automation.join();

    EXPECT_EQ (outcome.nonFinite, 0);
    EXPECT_EQ (outcome.latencyMismatches, 0);
}
