// The built LV2 and VST3 bundles, loaded from the build tree through JUCE's plug-in hosting, against
// TuneProcessor run in-process by mirvane_formats_reference: what a host sees of the plug-in (name,
// buses, parameters, class IDs) and its saved state.

#include "PluginHosting.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

namespace
{
using namespace PluginHosting;

class PluginIdentityTest : public PluginFormatTest
{
};

TEST_P (PluginIdentityTest, DescribesTheSameProcessorAsInProcess)
{
    const bool isVst3 = juce::String (GetParam()) == "VST3";
    const auto reference = runReference ({}, {});
    ASSERT_EQ (reference.parameters.size(), 60u);

    EXPECT_EQ (plugin().getName(), "Mirvane");
    const auto description = plugin().getPluginDescription();
    // LV2: the label lv2core gives lv2:PitchPlugin.
    EXPECT_EQ (description.category, juce::String (isVst3 ? "Fx|Pitch Shift" : "Pitch Shifter Plugin"));
    EXPECT_EQ (description.manufacturerName, "Mirvane");
    EXPECT_FALSE (description.isInstrument);
    if (isVst3) // LV2 has no version string: it is in the TTL as minor and micro numbers
        EXPECT_EQ (description.version, MIRVANE_VERSION);
    EXPECT_TRUE (plugin().acceptsMidi());  // LV2: its atom input supports midi:MidiEvent
    EXPECT_TRUE (plugin().producesMidi()); // the sung notes
    // VST3 hosts hand controllers, pitch bend and aftertouch over as parameters: 130 per channel.
    int controllerParameters = 0;
    for (auto* param : plugin().getParameters())
        controllerParameters += isMidiControllerParameter (param) ? 1 : 0;
    EXPECT_EQ (controllerParameters, isVst3 ? 16 * 130 : 0);

    // One stereo input and one stereo output bus.
    ASSERT_EQ (plugin().getBusCount (true), 1);
    ASSERT_EQ (plugin().getBusCount (false), 1);
    EXPECT_EQ (plugin().getBus (true, 0)->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin().getBus (false, 0)->getLastEnabledLayout(), juce::AudioChannelSet::stereo());

    // The same parameters with the same defaults and ranges. VST3 hosts address them by index, so
    // there the order must match too; LV2 hosts address them by URI and may list them in any order.
    const auto params = ownParameters (plugin());
    ASSERT_EQ (params.size(), reference.parameters.size());
    for (size_t i = 0; i < params.size(); ++i)
    {
        const auto& want = reference.parameters[i];
        SCOPED_TRACE (want.name);
        auto* param = isVst3 ? params[i] : findByName (plugin(), want.name);
        ASSERT_NE (param, nullptr);
        EXPECT_EQ (param->getName (1024), want.name);
        EXPECT_NEAR (param->getDefaultValue(), want.defaultValue, 1e-5f);
        EXPECT_NEAR (param->getValue(), want.defaultValue, 1e-5f);

        const bool discrete = want.isBoolean || want.numSteps <= 100;
        if (discrete)
            EXPECT_EQ (param->getNumSteps(), want.numSteps);
        if (isVst3 || discrete)
        {
            // VST3 carries the plug-in's own texts; LV2 carries item names as scale points.
            const auto text = [&] (float v)
            { return isVst3 ? param->getText (v, 1024) : asUtf8Bytes (param->getText (v, 1024)); };
            EXPECT_EQ (text (0.0f), want.textAtZero);
            EXPECT_EQ (text (1.0f), want.textAtOne);
        }
        else
        {
            // LV2 carries continuous ranges as plain numbers.
            EXPECT_NEAR (param->getText (0.0f, 1024).getFloatValue(), want.start, 1e-4f);
            EXPECT_NEAR (param->getText (1.0f, 1024).getFloatValue(), want.end, 1e-4f);
        }
        if (!isVst3) // VST3 has no boolean flag, only two steps
            EXPECT_EQ (param->isBoolean(), want.isBoolean);
    }
}

TEST_P (PluginIdentityTest, ListsTheFactoryPresetsAsNamedPrograms)
{
    // The host's HOME is empty: no user presets, so the list is the factory presets. LV2 hosts read it
    // from the bundle's data (lilv here) and order it as they like (this one by preset URI); VST3 hosts
    // ask the plug-in, in its order.
    const bool isVst3 = juce::String (GetParam()) == "VST3";
    const auto reference = runReference ({}, {});
    ASSERT_GE (reference.programs.size(), 14);
    ASSERT_EQ (plugin().getNumPrograms(), reference.programs.size());
    juce::StringArray names;
    for (int i = 0; i < reference.programs.size(); ++i)
    {
        EXPECT_TRUE (reference.programs[i].isNotEmpty()) << "program " << i;
        names.add (plugin().getProgramName (i));
        if (isVst3)
            EXPECT_EQ (names[i], reference.programs[i]) << "program " << i;
    }
    auto sortedReference = reference.programs;
    sortedReference.sort (false);
    names.sort (false);
    EXPECT_EQ (names, sortedReference);
}

TEST_P (PluginIdentityTest, StateSavedThroughTheHostRestoresInAFreshInstance)
{
    const Settings settings{
        {"Root Note", 2.0f / 11.0f}, {"Low Latency", 1.0f},    {"Correction", 0.25f}, {"Maqam", 7.0f / 55.0f},
        {"Formant Shift", 0.75f},    {"Root Half-flat", 1.0f}, {"Deg 0", 1.0f},       {"Deg 100", 0.0f},
        {"Bypass 1150", 1.0f}};
    // A block lets the settings reach the plug-in: LV2 hosts deliver them with the next run.
    applySettings (plugin(), settings);
    plugin().prepareToPlay (kSampleRate, kBlockSize);
    process (plugin(), std::vector<float> ((size_t) kBlockSize, 0.0f));
    pumpBriefly();

    juce::MemoryBlock state;
    plugin().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = load (GetParam());
    ASSERT_NE (fresh.instance, nullptr);
    fresh.instance->setStateInformation (state.getData(), (int) state.getSize());
    // LV2 plug-ins report the restored values to their host as events of the next run.
    fresh.instance->prepareToPlay (kSampleRate, kBlockSize);
    process (*fresh.instance, std::vector<float> ((size_t) kBlockSize, 0.0f));
    pumpBriefly();

    for (const auto& [name, value] : settings)
    {
        auto* restored = findByName (*fresh.instance, name);
        ASSERT_NE (restored, nullptr) << name;
        EXPECT_NEAR (restored->getValue(), value, 1e-4f) << name;
        EXPECT_NE (restored->getValue(), restored->getDefaultValue()) << name << " still has its default";
    }

    // Everything else is restored too, not only what was changed.
    const auto original = ownParameters (plugin());
    const auto copy = ownParameters (*fresh.instance);
    ASSERT_EQ (original.size(), copy.size());
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_NEAR (copy[i]->getValue(), original[i]->getValue(), 1e-4f) << original[i]->getName (1024);
}

// Hosts store the VST3 class IDs in their sessions: they must stay these, whatever else changes.
// Read straight from the bundle's factory, as a host scanning it does.
TEST (Vst3Factory, ClassIdsAndCategoryAreTheFixedOnes)
{
    const auto binary = juce::File (MIRVANE_VST3_BINARY_DIR).getChildFile ("Mirvane.so");
    void* module = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (module, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit"));
    auto getFactory =
        reinterpret_cast<Steinberg::IPluginFactory* (*) ()> (dlsym (module, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (module));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    const Steinberg::TUID factory2Iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    Steinberg::IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (factory->queryInterface (factory2Iid, reinterpret_cast<void**> (&factory2)),
               Steinberg::kResultOk);

    std::map<juce::String, juce::String> idsByCategory;
    for (Steinberg::int32 i = 0; i < factory2->countClasses(); ++i)
    {
        Steinberg::PClassInfo2 info{};
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
        EXPECT_STREQ (info.name, "Mirvane");
        if (juce::String (info.category) == "Audio Module Class")
        {
            EXPECT_STREQ (info.subCategories, "Fx|Pitch Shift");
            EXPECT_STREQ (info.vendor, "Mirvane");
            EXPECT_STREQ (info.version, MIRVANE_VERSION);
        }
        idsByCategory[info.category] =
            juce::String::toHexString (info.cid, (int) sizeof (info.cid), 0).toUpperCase();
    }
    EXPECT_EQ (idsByCategory["Audio Module Class"], "ABCDEF019182FAEB4D72766E4D727631");
    EXPECT_EQ (idsByCategory["Component Controller Class"], "ABCDEF011234ABCD4D72766E4D727631");

    factory2->release();
    factory->release();
    EXPECT_TRUE (moduleExit());
    dlclose (module);
}

INSTANTIATE_TEST_SUITE_P (Bundles, PluginIdentityTest, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

} // namespace
