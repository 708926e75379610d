#pragma once

// Hosting the built bundles for the format tests: loading them from the build tree, running them in
// blocks, and running the in-process reference program (see formats_tests.cmake for the design).

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace PluginHosting
{
inline constexpr double kSampleRate = 44100.0;
inline constexpr int kBlockSize = 512;
inline const juce::String kLv2Uri = "https://mirvane.example.org/plugins/mirvane";

/** One plug-in format with its loaded instance. The format outlives the instance. */
struct Hosted
{
    std::unique_ptr<juce::AudioPluginFormat> format;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

inline Hosted load (const juce::String& formatName)
{
    Hosted hosted;
    juce::OwnedArray<juce::PluginDescription> found;

    if (formatName == "VST3")
    {
        hosted.format = std::make_unique<juce::VST3PluginFormat>();
        // MIRVANE_VST3_BINARY_DIR is Mirvane.vst3/Contents/<arch>; hosts are given the bundle.
        const auto bundle = juce::File (MIRVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
        hosted.format->findAllTypesForFile (found, bundle.getFullPathName());
    }
    else
    {
        // JUCE's LV2 host always reads ~/.lv2 and the system folders too. HOME is an empty folder in
        // the test environment; a system-wide install would shadow the build tree's bundle.
        for (const char* system : {"/usr/lib/lv2", "/usr/local/lib/lv2"})
            if (juce::File (system).getChildFile ("Mirvane.lv2").exists())
                ADD_FAILURE() << "an installed Mirvane.lv2 in " << system
                              << " would stand in for the build tree's";

        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        const auto buildTree = juce::File (MIRVANE_LV2_BUNDLE).getParentDirectory();
        lv2->searchPathsForPlugins (juce::FileSearchPath (buildTree.getFullPathName()), false, false);
        lv2->findAllTypesForFile (found, kLv2Uri);
        hosted.format = std::move (lv2);
    }

    if (found.isEmpty())
    {
        ADD_FAILURE() << "no " << formatName << " plug-in found";
        return hosted;
    }

    juce::String error;
    hosted.instance =
        hosted.format->createInstanceFromDescription (*found[0], kSampleRate, kBlockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return hosted;
}

/** A parameter by which the VST3 wrapper takes MIDI controllers, pitch bend and aftertouch ("MIDI CC
    channel|number"): VST3 hosts deliver those as parameter changes, not as events. */
inline bool isMidiControllerParameter (juce::AudioProcessorParameter* param)
{
    return param->getName (1024).startsWith ("MIDI CC ");
}

/** The host-visible parameters of the plug-in itself: without the bypass switch and the MIDI controller
    parameters a wrapper may add, nor the VST3 wrapper's "Program" parameter (the program list as a
    parameter, appended last). */
inline std::vector<juce::AudioProcessorParameter*> ownParameters (juce::AudioPluginInstance& instance)
{
    std::vector<juce::AudioProcessorParameter*> result;
    for (auto* param : instance.getParameters())
        if (param != instance.getBypassParameter() && param->getName (64) != "Program" &&
            !isMidiControllerParameter (param))
            result.push_back (param);
    return result;
}

inline juce::AudioProcessorParameter* findByName (juce::AudioPluginInstance& instance,
                                                  const juce::String& name)
{
    for (auto* param : ownParameters (instance))
        if (param->getName (1024) == name)
            return param;
    return nullptr;
}

/** Lets messages posted by the wrappers (latency changes, parameter echoes) arrive. */
template <typename Condition>
inline bool pumpUntil (Condition condition)
{
    for (int i = 0; i < 100 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

/** JUCE's LV2 host reads scale point labels byte by byte as Latin-1; the TTL holds UTF-8 (the plug-in
    writes it so, and other hosts show it so). Undoes that on a string whose characters are all bytes. */
inline juce::String asUtf8Bytes (const juce::String& text)
{
    juce::MemoryBlock bytes;
    for (auto c : text)
    {
        if (c > 0xff)
            return text;
        bytes.append (&c, 1); // little-endian: the low byte
    }
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}

inline void pumpBriefly()
{
    for (int i = 0; i < 10; ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

struct ReferenceParameter
{
    juce::String name;
    float defaultValue = 0;
    int numSteps = 0;
    bool isBoolean = false;
    juce::String textAtZero, textAtOne;
    float start = 0, end = 1; // plain range
};

/** What the in-process processor did with the same input and settings. */
struct Reference
{
    int latencyPrepared = -1;
    int latencyAfter = -1;
    std::vector<ReferenceParameter> parameters;
    juce::StringArray programs; ///< the program list's names
    std::vector<float> left, right;
    juce::MemoryBlock state; ///< the processor's saved state (JUCE's blob) at the end
};

using Settings = std::vector<std::pair<juce::String, float>>; // parameter name, normalised value

/** Runs the reference; a non-empty restoredState is restored before the settings. */
inline Reference runReference (const std::vector<float>& input, const Settings& settings,
                               const juce::MemoryBlock& restoredState = {})
{
    juce::TemporaryFile inputFile (".f32"), outputFile (".f32"), reportFile (".txt");
    juce::StringArray args{MIRVANE_REFERENCE, reportFile.getFile().getFullPathName()};

    if (input.empty())
        args.addArray ({"-", "-"});
    else
    {
        inputFile.getFile().replaceWithData (input.data(), input.size() * sizeof (float));
        args.addArray ({inputFile.getFile().getFullPathName(), outputFile.getFile().getFullPathName()});
    }
    args.addArray ({juce::String (kSampleRate), juce::String (kBlockSize)});
    if (restoredState.getSize() > 0)
        args.add ("@state=" + restoredState.toBase64Encoding());
    for (auto& [name, value] : settings)
        args.add (name + "=" + juce::String (value, 9));

    Reference reference;
    juce::ChildProcess child;
    if (!child.start (args))
    {
        ADD_FAILURE() << "cannot start " << MIRVANE_REFERENCE;
        return reference;
    }
    const auto messages = child.readAllProcessOutput();
    EXPECT_EQ (child.getExitCode(), 0u) << messages;

    juce::StringArray lines;
    lines.addLines (reportFile.getFile().loadFileAsString());
    for (auto& line : lines)
    {
        juce::StringArray fields;
        fields.addTokens (line, "\t", "");
        if (fields[0] == "latency.prepared")
            reference.latencyPrepared = fields[1].getIntValue();
        else if (fields[0] == "latency.after")
            reference.latencyAfter = fields[1].getIntValue();
        else if (fields[0] == "state")
            reference.state.fromBase64Encoding (fields[1]);
        else if (fields[0] == "program")
            reference.programs.add (fields[1]);
        else if (fields[0] == "param")
            reference.parameters.push_back ({fields[1], fields[2].getFloatValue(), fields[3].getIntValue(),
                                             fields[4] == "1", fields[5], fields[6],
                                             fields[8].getFloatValue(), fields[9].getFloatValue()});
    }

    if (!input.empty())
    {
        juce::MemoryBlock data;
        outputFile.getFile().loadFileAsData (data);
        const auto* samples = static_cast<const float*> (data.getData());
        const size_t n = input.size();
        if (data.getSize() == 2 * n * sizeof (float))
        {
            reference.left.assign (samples, samples + n);
            reference.right.assign (samples + n, samples + 2 * n);
        }
        else
            ADD_FAILURE() << "reference output has " << data.getSize() << " bytes";
    }
    return reference;
}

inline void applySettings (juce::AudioPluginInstance& instance, const Settings& settings)
{
    for (auto& [name, value] : settings)
    {
        auto* param = findByName (instance, name);
        ASSERT_NE (param, nullptr) << name;
        param->setValueNotifyingHost (value);
    }
}

/** Runs the input through the hosted plug-in in blocks of kBlockSize, with firstBlockMidi (if any) in
    the first block; returns both output channels. */
inline std::pair<std::vector<float>, std::vector<float>> process (juce::AudioPluginInstance& instance,
                                                                  const std::vector<float>& input,
                                                                  const juce::MidiBuffer& firstBlockMidi = {})
{
    const int total = (int) input.size();
    std::vector<float> left ((size_t) total), right ((size_t) total);
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < total; start += kBlockSize)
    {
        const int n = std::min (kBlockSize, total - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, input.data() + start, n);
        midi.clear();
        if (start == 0)
            midi.addEvents (firstBlockMidi, 0, -1, 0);
        instance.processBlock (buffer, midi);
        std::copy_n (buffer.getReadPointer (0), n, left.begin() + start);
        std::copy_n (buffer.getReadPointer (1), n, right.begin() + start);
    }
    return {left, right};
}

inline float maxAbsDifference (const std::vector<float>& a, const std::vector<float>& b, size_t* where)
{
    float worst = 0;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (!(std::abs (a[i] - b[i]) <= worst)) // NaN counts as worst
        {
            worst = std::isnan (a[i] - b[i]) ? INFINITY : std::abs (a[i] - b[i]);
            *where = i;
        }
    return worst;
}

/** True for the processor's own state: the framework's binary XML wrapping. */
inline bool isProcessorBlob (const juce::MemoryBlock& bytes)
{
    return bytes.getSize() > 9 && juce::ByteOrder::littleEndianInt (bytes.getData()) == 0x21324356u;
}

/** An LV2 host state (Turtle text) whose state string, quoted as "<size>.<base64>", is replaced by
    `literal`; empty if the text holds no such string. */
inline juce::MemoryBlock withLv2StateString (const juce::MemoryBlock& hostState, const juce::String& literal)
{
    const auto text = hostState.toString();
    for (int start = text.indexOfChar ('"'); start >= 0; start = text.indexOfChar (start + 1, '"'))
    {
        const int end = text.indexOfChar (start + 1, '"');
        if (end < 0)
            break;
        const auto quoted = text.substring (start + 1, end);
        juce::MemoryBlock bytes;
        if (quoted.containsChar ('.') && bytes.fromBase64Encoding (quoted) && isProcessorBlob (bytes))
        {
            const auto replaced = text.substring (0, start + 1) + literal + text.substring (end);
            return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
        }
        start = end;
    }
    return {};
}

/** The host's state with the processor's own blob inside it replaced by another: for VST3 the blob leads
    the component state (binary XML, base64 text), for LV2 it is the state string (base64) of the Turtle
    text. Returns an empty block if the host's state does not hold a blob where expected. */
inline juce::MemoryBlock withProcessorBlob (const juce::String& format, const juce::MemoryBlock& hostState,
                                            const juce::MemoryBlock& blob)
{
    if (format == "VST3")
    {
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock bytes;
        if (component == nullptr || !bytes.fromBase64Encoding (component->getAllSubText()) ||
            !isProcessorBlob (bytes))
            return {};
        const auto oldSize =
            9 + (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (bytes.getData(), 4));
        juce::MemoryBlock replaced (blob);
        replaced.append (juce::addBytesToPointer (bytes.getData(), oldSize), bytes.getSize() - oldSize);
        component->deleteAllTextElements();
        component->addTextElement (replaced.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*xml, result);
        return result;
    }

    return withLv2StateString (hostState, blob.toBase64Encoding());
}

/** One test per format: the parameter is "VST3" or "LV2". SetUp loads a fresh instance. */
class PluginFormatTest : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        hosted = load (GetParam());
        ASSERT_NE (hosted.instance, nullptr)
            << "the " << GetParam() << " plug-in did not load from the build tree";
    }

    void TearDown() override
    {
        if (hosted.instance != nullptr)
            hosted.instance->releaseResources();
        hosted.instance.reset();
        pumpBriefly();
    }

    juce::AudioPluginInstance& plugin() { return *hosted.instance; }

    Hosted hosted;
};

} // namespace PluginHosting
