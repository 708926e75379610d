#include "AllocationGuard.h"
#include "MessageLoop.h"
#include "PlainParameters.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
/** Only the given steps on, nothing bypassed. */
void setSteps (TuneProcessor& p, std::initializer_list<int> steps)
{
    for (int k = 0; k < 24; ++k)
    {
        setPlain (p, "s" + juce::String (k),
                  std::find (steps.begin(), steps.end(), k) != steps.end() ? 1.0f : 0.0f);
        setPlain (p, "b" + juce::String (k), 0.0f);
    }
}

/** Runs a mono signal through the processor in blocks, with the given channel count; returns channel 0. */
std::vector<float> run (TuneProcessor& p, const std::vector<std::vector<float>>& channels, int blockSize)
{
    const int numChannels = (int) channels.size();
    const int n = (int) channels[0].size();
    std::vector<float> out ((size_t) n);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < n; start += blockSize)
    {
        const int len = std::min (blockSize, n - start);
        buffer.setSize (numChannels, len, false, false, true);
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, channels[(size_t) ch].data() + start, len);
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + len, out.begin() + start);
    }
    return out;
}

std::unique_ptr<TuneProcessor> preparedProcessor (double rate = 44100.0, int block = 512)
{
    auto p = std::make_unique<TuneProcessor>();
    p->prepareToPlay (rate, block);
    return p;
}

double stepHz (const TuneProcessor& p, double centsAboveRoot)
{
    return p.currentTonicHz() * std::pow (2.0, centsAboveRoot / 1200.0);
}
} // namespace

TEST (ProcessingChain, StereoWithEqualChannelsIsMono)
{
    const auto voice = TestSignals::sungVoice (44100.0, 2.0);
    auto mono = preparedProcessor();
    auto stereo = preparedProcessor();
    const auto a = run (*mono, {voice}, 512);
    const auto b = run (*stereo, {voice, voice}, 512);
    EXPECT_EQ (a, b);
}

TEST (ProcessingChain, OppositePolarityCancelsBeforeCorrection)
{
    auto voice = TestSignals::sungVoice (44100.0, 1.0);
    auto inverted = voice;
    for (auto& x : inverted)
        x = -x;
    auto p = preparedProcessor();
    const auto out = run (*p, {voice, inverted}, 256);
    for (float x : out)
        ASSERT_EQ (x, 0.0f);
}

TEST (ProcessingChain, ChannelCountsInAndOut)
{
    const auto left = TestSignals::sungVoice (44100.0, 1.0, 3);
    const auto right = TestSignals::harmonicTone (196.0, 44100.0, (int) left.size());
    std::vector<float> average (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        average[i] = 0.5f * (left[i] + right[i]);

    auto reference = preparedProcessor();
    const auto expected = run (*reference, {average}, 512);

    // One channel: read from and written to that channel only.
    {
        auto p = preparedProcessor();
        juce::AudioBuffer<float> buffer (1, 512);
        juce::MidiBuffer midi;
        buffer.copyFrom (0, 0, left.data(), 512);
        p->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getNumChannels(), 1);
    }

    // Four channels in a stereo layout: the two of the buses are averaged and get the result, whatever
    // the others hold; those are not the processor's and stay as they are.
    auto p = preparedProcessor();
    const auto junk = TestSignals::noise ((int) left.size(), 0.9f);
    juce::AudioBuffer<float> buffer (4, 512);
    juce::MidiBuffer midi;
    for (int start = 0; start + 512 <= (int) left.size(); start += 512)
    {
        buffer.copyFrom (0, 0, left.data() + start, 512);
        buffer.copyFrom (1, 0, right.data() + start, 512);
        buffer.copyFrom (2, 0, junk.data() + start, 512);
        buffer.copyFrom (3, 0, junk.data() + start, 512);
        p->processBlock (buffer, midi);
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (ch, i),
                           ch < 2 ? expected[(size_t) (start + i)] : junk[(size_t) (start + i)])
                    << "channel " << ch;
    }
}

TEST (ProcessingChain, LowLatencyIsReportedByTheMessageThreadThenTheEngineFollows)
{
    struct
    {
        double rate;
        int normal, low;
    } rates[] = {{44100.0, 822, 403}, {48000.0, 886, 433}};

    for (auto r : rates)
    {
        TuneProcessor p;
        p.prepareToPlay (r.rate, 256);
        EXPECT_EQ (p.getLatencySamples(), r.normal);

        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        buffer.clear();

        // The audio thread neither reports nor switches; the message thread reports, then the next
        // block switches the engine.
        setPlain (p, "lowlat", 1.0f);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getLatencySamples(), r.normal);
        EXPECT_EQ (p.getEngine().latencySamples(), r.normal);
        MessageLoop::runFor (250);
        EXPECT_EQ (p.getLatencySamples(), r.low);
        EXPECT_EQ (p.getEngine().latencySamples(), r.normal);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getEngine().latencySamples(), r.low);
        EXPECT_TRUE (p.getEngine().periodTracker().lowLatency);

        // Off and on again before the message thread looks: nothing to report.
        setPlain (p, "lowlat", 0.0f);
        setPlain (p, "lowlat", 1.0f);
        MessageLoop::runFor (250);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getLatencySamples(), r.low);

        // A new prepare keeps the mode and reports its latency at once.
        p.prepareToPlay (r.rate, 256);
        EXPECT_EQ (p.getLatencySamples(), r.low);

        // A restored state that switches it is reported by the restore itself.
        juce::MemoryBlock state;
        setPlain (p, "lowlat", 0.0f);
        p.getStateInformation (state);
        setPlain (p, "lowlat", 1.0f);
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.getLatencySamples(), r.normal);
        p.processBlock (buffer, midi);
        EXPECT_EQ (p.getEngine().latencySamples(), r.normal);
    }
}

TEST (ProcessingChain, RestoredLowLatencyActsAtTheFirstBlock)
{
    TuneProcessor source;
    setPlain (source, "lowlat", 1.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);

    TuneProcessor p;
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getLatencySamples(), 403);
}

TEST (ProcessingChain, StepTogglesReachTheEngineAfterTwoBlocks)
{
    auto p = preparedProcessor();
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    buffer.clear();
    auto block = [&] { p->processBlock (buffer, midi); };
    auto engineHas = [&] (int step) { return p->getEngine().scale().isOn (step); };

    // The first block hands the toggles over at once (default scale: step 2 on, step 0 off).
    block();
    EXPECT_TRUE (engineHas (2));
    EXPECT_FALSE (engineHas (0));

    setPlain (*p, "s0", 1.0f);
    block();
    EXPECT_FALSE (engineHas (0)) << "the block that first sees a toggle keeps the old scale";
    block();
    EXPECT_TRUE (engineHas (0));

    // Toggles that keep changing from block to block leave the last pair that held for two blocks.
    setPlain (*p, "s1", 1.0f);
    block();
    setPlain (*p, "s1", 0.0f);
    block();
    setPlain (*p, "s1", 1.0f);
    block();
    EXPECT_FALSE (engineHas (1));
    block();
    EXPECT_TRUE (engineHas (1));

    // Bypass toggles travel with the scale.
    setPlain (*p, "b2", 1.0f);
    block();
    EXPECT_FALSE (p->getEngine().scale().isBypassed (2));
    block();
    EXPECT_TRUE (p->getEngine().scale().isBypassed (2));
}

TEST (ProcessingChain, EngineSettingsFollowTheParameters)
{
    auto p = preparedProcessor();
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    buffer.clear();

    struct
    {
        float speed, retuneMs;
    } speeds[] = {{100, 1}, {90, 5}, {0, 401}, {50, 101}};
    for (auto s : speeds)
    {
        setPlain (*p, "speed", s.speed);
        p->processBlock (buffer, midi);
        EXPECT_FLOAT_EQ (p->getEngine().settings().retuneMs, s.retuneMs) << "speed " << s.speed;
    }

    setPlain (*p, "amount", 40.0f);
    setPlain (*p, "mix", 25.0f);
    setPlain (*p, "vibrato", 60.0f);
    setPlain (*p, "root", 9.0f);
    setPlain (*p, "tuning", 442.0f);
    p->processBlock (buffer, midi);
    const auto& e = p->getEngine();
    EXPECT_FLOAT_EQ (e.settings().amount, 0.4f);
    EXPECT_FLOAT_EQ (e.settings().mix, 0.25f);
    EXPECT_FLOAT_EQ (e.settings().vibratoCents, 30.0f);
    EXPECT_FLOAT_EQ (e.settings().vibratoHz, 5.5f);
    EXPECT_NEAR (e.scale().tonicHz(), 442.0, 1e-3);
}

TEST (ProcessingChain, ReadoutsDescribeTheInputAgainstItsTarget)
{
    struct Case
    {
        const char* what;
        std::vector<int> steps;
        double centsAboveRoot; // where the sung tone lies
        float expectedCents;
        int expectedNote;  // root is E (4): step 0 is E
        int expectedPitch; // quarter tones above C4
    };
    const Case cases[] = {
        {"30 cents above a step", {0}, 30.0, 30.0f, 4, 8},
        {"250 cents above the only step", {0}, 250.0, 100.0f, 4, 8},
        {"40 cents below step 4", {4}, 160.0, -40.0f, 6, 12},
        // 330 cents above E is nearest G half-sharp, which is named after G.
        {"every step off: target is the sung pitch", {}, 330.0, 0.0f, 7, 15},
        // A half-flat keeps its name an octave down (it used to read G# there and A above).
        {"A half-flat an octave below", {9}, 450.0 - 1200.0, 0.0f, 9, 17 - 24},
        {"A half-flat", {9}, 450.0, 0.0f, 9, 17},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = preparedProcessor();
        setSteps (*p, {});
        for (int k : c.steps)
            setPlain (*p, "s" + juce::String (k), 1.0f);
        const double hz = stepHz (*p, c.centsAboveRoot);
        run (*p, {TestSignals::harmonicTone (hz, 44100.0, 44100)}, 512);

        EXPECT_TRUE (p->readoutVoiced.load());
        EXPECT_NEAR (p->readoutCents.load(), c.expectedCents, 1.0f);
        EXPECT_EQ (p->readoutNote.load(), c.expectedNote);
        EXPECT_EQ (p->readoutPitch.load(), c.expectedPitch);
    }
}

TEST (ProcessingChain, SilenceKeepsTheMeterWhereItWas)
{
    auto p = preparedProcessor();
    setSteps (*p, {0});
    EXPECT_EQ (p->readoutNote.load(), -1);
    run (*p, {TestSignals::harmonicTone (stepHz (*p, 20.0), 44100.0, 44100)}, 512);
    ASSERT_TRUE (p->readoutVoiced.load());
    const int note = p->readoutNote.load();

    // Once the voice has stopped, the meter holds its last reading however long the silence lasts.
    run (*p, {std::vector<float> (4410, 0.0f)}, 512);
    EXPECT_FALSE (p->readoutVoiced.load());
    const float cents = p->readoutCents.load();
    EXPECT_NEAR (cents, 20.0f, 1.0f);
    run (*p, {std::vector<float> (44100, 0.0f)}, 512);
    EXPECT_FALSE (p->readoutVoiced.load());
    EXPECT_EQ (p->readoutCents.load(), cents);
    EXPECT_EQ (p->readoutNote.load(), note);

    // An empty block changes nothing at all.
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p->processBlock (empty, midi);
    EXPECT_EQ (p->readoutNote.load(), note);
}

TEST (ProcessingChain, ProcessBlockNeverAllocates)
{
    const auto voice = TestSignals::sungVoice (48000.0, 3.0);
    auto p = std::make_unique<TuneProcessor>();
    setPlain (*p, "vibrato", 40.0f);

    for (int pass = 0; pass < 2; ++pass) // a second prepare (a device restart) must not change that
    {
        p->prepareToPlay (48000.0, 480);
        juce::AudioBuffer<float> buffer (2, 480);
        juce::MidiBuffer midi;
        for (int blockSize : {480, 1, 7, 333})
        {
            for (int start = 0; start + blockSize <= 48000; start += blockSize)
            {
                buffer.setSize (2, blockSize, false, false, true);
                buffer.copyFrom (0, 0, voice.data() + start, blockSize);
                buffer.copyFrom (1, 0, voice.data() + start, blockSize);
                if (start % 9600 == 0)
                    setPlain (*p, "lowlat", (start / 9600) % 2 == 0 ? 1.0f : 0.0f);

                AllocationGuard guard;
                p->processBlock (buffer, midi);
                ASSERT_EQ (guard.count(), 0u) << "block size " << blockSize << " at sample " << start;
            }
        }
    }
}

TEST (ProcessingChain, ABlockLongerThanPreparedDoesNotAllocate)
{
    auto p = preparedProcessor (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 20000);
    juce::MidiBuffer midi;
    buffer.clear();
    AllocationGuard guard;
    p->processBlock (buffer, midi);
    p->processBlock (buffer, midi);
    EXPECT_EQ (guard.count(), 0u);
}
