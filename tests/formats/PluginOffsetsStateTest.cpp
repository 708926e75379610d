// A session saved with step offsets, restored into a fresh LV2 and VST3 instance through the host, plays
// exactly as the in-process processor restored from the same state.

#include "PluginHosting.h"
#include "TestSignals.h"

namespace
{
using namespace PluginHosting;

class PluginOffsetsStateTest : public PluginFormatTest
{
};

/** The processor's blob inside a host state, for checking what the plug-in saves. */
juce::String offsetsSavedIn (const juce::String& format, const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock bytes;
    if (format == "VST3")
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr)
            bytes.fromBase64Encoding (component->getAllSubText());
    }
    else
    {
        const auto text = hostState.toString();
        for (int start = text.indexOfChar ('"'); start >= 0 && !isProcessorBlob (bytes);)
        {
            const int end = text.indexOfChar (start + 1, '"');
            if (end < 0)
                break;
            bytes.reset();
            bytes.fromBase64Encoding (text.substring (start + 1, end));
            start = text.indexOfChar (end + 1, '"');
        }
    }
    if (!isProcessorBlob (bytes))
        return "no processor state";
    auto xml = juce::AudioProcessor::getXmlFromBinary (bytes.getData(), (int) bytes.getSize());
    auto* offsets = xml != nullptr ? xml->getChildByName ("OFFSETS") : nullptr;
    if (offsets == nullptr)
        return "no OFFSETS";
    juce::StringArray steps;
    for (auto* step : offsets->getChildIterator())
        steps.add (step->getStringAttribute ("index") + "=" + step->getStringAttribute ("cents"));
    return steps.joinIntoString (" ");
}

TEST_P (PluginOffsetsStateTest, RestoredOffsetsPlayAsInProcess)
{
    const juce::String format = GetParam();
    const auto voice = TestSignals::sungVoice (kSampleRate, 1.5, 11);

    // The default state with offsets on three of the default steps, as the processor saves them.
    const auto plain = runReference (voice, {});
    auto xml = juce::AudioProcessor::getXmlFromBinary (plain.state.getData(), (int) plain.state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* offsets = xml->createNewChildElement ("OFFSETS");
    for (const auto& [index, cents] : {std::pair{6, "-10.0"}, std::pair{13, "15.5"}, std::pair{20, "-30.0"}})
    {
        auto* step = offsets->createNewChildElement ("STEP");
        step->setAttribute ("index", index);
        step->setAttribute ("cents", cents);
    }
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    const auto reference = runReference (voice, {}, blob);
    ASSERT_EQ (reference.left.size(), voice.size());

    // The offsets matter: the reference with them differs clearly from the one without.
    size_t where = 0;
    EXPECT_GT (maxAbsDifference (reference.left, plain.left, &where), 0.01f);

    auto fresh = load (format);
    ASSERT_NE (fresh.instance, nullptr);
    auto& instance = *fresh.instance;
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    const auto patched = withProcessorBlob (format, hostState, blob);
    ASSERT_GT (patched.getSize(), 0u) << "no processor state found in the " << format << " host state";
    instance.setStateInformation (patched.getData(), (int) patched.getSize());
    pumpBriefly();

    instance.prepareToPlay (kSampleRate, kBlockSize);
    const auto [left, right] = process (instance, voice);
    instance.releaseResources();

    EXPECT_LE (maxAbsDifference (left, reference.left, &where), 1e-6f)
        << "left channel differs first at sample " << where << ": " << left[where] << " hosted, "
        << reference.left[where] << " in-process";
    EXPECT_LE (maxAbsDifference (right, reference.right, &where), 1e-6f) << "right, sample " << where;

    // And the plug-in saves them again.
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);
    EXPECT_EQ (offsetsSavedIn (format, saved), "6=-10.0 13=15.5 20=-30.0");
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginOffsetsStateTest, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

} // namespace
