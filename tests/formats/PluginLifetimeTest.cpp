// The built bundles as a host uses them over a session: instances created, run with streams of
// parameter changes, saved, restored and destroyed, up to eight at a time, all from the host's thread
// while each plug-in's own message thread runs its timers; and a session whose state string is damaged.

#include "PluginHosting.h"

#include <chrono>
#include <cstdlib>
#include <random>

namespace
{
using namespace PluginHosting;

class PluginLifetimeTest : public PluginFormatTest
{
};

/** MIRVANE_HOST_TORTURE_SECONDS lengthens the run for a soak (the crash this guards against took minutes
    of a real session; the threaded test under ThreadSanitizer finds its cause in seconds). */
double sessionSeconds()
{
    if (const char* text = std::getenv ("MIRVANE_HOST_TORTURE_SECONDS"))
        return std::atof (text);
    return 8.0;
}

TEST_P (PluginLifetimeTest, InstancesComeAndGoWhileThePluginsMessageThreadRuns)
{
    juce::OwnedArray<juce::PluginDescription> found;
    if (juce::String (GetParam()) == "VST3")
        hosted.format->findAllTypesForFile (
            found,
            juce::File (MIRVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory().getFullPathName());
    else
        hosted.format->findAllTypesForFile (found, kLv2Uri);
    ASSERT_FALSE (found.isEmpty());
    const auto description = *found[0];

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    std::vector<juce::MemoryBlock> saved;
    std::mt19937 rng (21);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;
    int created = 0, restored = 0, blocks = 0;

    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (sessionSeconds());
    while (std::chrono::steady_clock::now() < end)
    {
        const auto action = rng() % 6;
        if (instances.empty() || (action == 0 && instances.size() < 8))
        {
            juce::String error;
            auto instance =
                hosted.format->createInstanceFromDescription (description, kSampleRate, kBlockSize, error);
            ASSERT_NE (instance, nullptr) << error;
            instance->prepareToPlay (kSampleRate, kBlockSize);
            instances.push_back (std::move (instance));
            ++created;
            continue;
        }
        const auto which = rng() % instances.size();
        auto& instance = *instances[which];
        if (action == 1)
        {
            instance.releaseResources();
            instances.erase (instances.begin() + (long) which);
        }
        else if (action == 2)
        {
            juce::MemoryBlock state;
            instance.getStateInformation (state);
            saved.push_back (std::move (state));
            if (saved.size() > 16)
                saved.erase (saved.begin());
        }
        else if (action == 3 && !saved.empty())
        {
            const auto& state = saved[rng() % saved.size()];
            instance.setStateInformation (state.getData(), (int) state.getSize());
            ++restored;
        }
        else
        {
            const auto params = ownParameters (instance);
            for (int block = 0; block < 8; ++block)
            {
                params[rng() % params.size()]->setValueNotifyingHost (unit (rng));
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kBlockSize; ++i)
                        buffer.setSample (ch, i, 0.3f * std::sin (0.05f * (float) i));
                instance.processBlock (buffer, midi);
                ++blocks;
            }
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    for (auto& instance : instances)
        instance->releaseResources();
    instances.clear();
    pumpBriefly();

    std::printf ("[          ] %s: %d instances, %d restores, %d blocks\n", GetParam(), created, restored,
                 blocks);
    EXPECT_GT (created, 8);
    EXPECT_GT (restored, 0);
}

// A session file damaged by hand or by another program: the size field of the state string is not a
// size the rest could hold. The restore is refused; the instance keeps its settings and plays on.
TEST_P (PluginLifetimeTest, ADamagedSessionStringIsRefusedAndChangesNothing)
{
    if (juce::String (GetParam()) != "LV2")
        GTEST_SKIP() << "the state string is LV2's";

    const char* const damaged[] = {"-1.AAAA",
                                   "4294967295.A",
                                   "99999999999999999999.AAAA",
                                   "+12.AAAA",
                                   "12 .AAAAAAAAAAAAAAAA",
                                   ".AAAA",
                                   "2000.AAAA",
                                   "7"};
    auto* correction = findByName (plugin(), "Correction");
    ASSERT_NE (correction, nullptr);
    plugin().prepareToPlay (kSampleRate, kBlockSize);
    const std::vector<float> tone ((size_t) kBlockSize * 2, 0.1f);
    // An LV2 plug-in receives parameter changes, and echoes its own, with each block.
    auto setAndRun = [&] (float value)
    {
        correction->setValueNotifyingHost (value);
        process (plugin(), tone);
    };
    setAndRun (0.25f);
    juce::MemoryBlock hostState;
    plugin().getStateInformation (hostState);

    for (const char* literal : damaged)
    {
        SCOPED_TRACE (literal);
        const auto patched = withLv2StateString (hostState, literal);
        ASSERT_GT (patched.getSize(), 0u) << "no state string in the host state";
        setAndRun (0.75f);
        plugin().setStateInformation (patched.getData(), (int) patched.getSize());
        const auto [left, right] = process (plugin(), tone);
        for (float x : left)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_FLOAT_EQ (correction->getValue(), 0.75f);
    }

    // A good string still restores.
    plugin().setStateInformation (hostState.getData(), (int) hostState.getSize());
    process (plugin(), tone);
    EXPECT_NEAR (correction->getValue(), 0.25f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginLifetimeTest, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

} // namespace
