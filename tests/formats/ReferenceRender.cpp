// The in-process side of the plug-in host test: runs TuneProcessor from mirvane_core, the library the
// plug-ins link, exactly as the host test runs the loaded plug-in, and writes what it saw.
//
//   mirvane_formats_reference REPORT INPUT OUTPUT SAMPLE_RATE BLOCK_SIZE [NAME=NORMALISED_VALUE ...]
//                             [@state=BASE64]
//
// INPUT is mono float32 (fed to both input channels), OUTPUT receives channel 0 then channel 1 as
// float32; "-" for both skips processing. REPORT is text: the latency after prepareToPlay and after
// processing, the saved state in JUCE's base64 (what the LV2 wrapper stores as its state string), and
// one line per parameter (tab-separated name, default, steps, boolean flag, texts at 0 and 1, current
// value, plain range start and end).

#include "core/TuneProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <vector>

namespace
{
std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    std::vector<float> samples (data.getSize() / sizeof (float));
    std::memcpy (samples.data(), data.getData(), samples.size() * sizeof (float));
    return samples;
}

juce::AudioProcessorParameter* findByName (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* param : processor.getParameters())
        if (param->getName (1024) == name)
            return param;
    return nullptr;
}
juce::NormalisableRange<float> rangeOf (juce::AudioProcessorParameter& param)
{
    if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (&param))
        return ranged->getNormalisableRange();
    return {};
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 6)
    {
        std::fprintf (stderr, "usage: %s REPORT INPUT OUTPUT SAMPLE_RATE BLOCK_SIZE [NAME=VALUE ...]\n",
                      argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File report (juce::String::fromUTF8 (argv[1]));
    const juce::String inputPath (juce::String::fromUTF8 (argv[2]));
    const juce::String outputPath (juce::String::fromUTF8 (argv[3]));
    const double sampleRate = juce::String (argv[4]).getDoubleValue();
    const int blockSize = juce::String (argv[5]).getIntValue();

    TuneProcessor processor;

    // Parameters are set before the first block, as the host test sets them on the plug-in.
    for (int i = 6; i < argc; ++i)
    {
        const auto setting = juce::String::fromUTF8 (argv[i]);
        if (setting.startsWith ("@state="))
        {
            // A saved state (JUCE's blob in base64), restored first, as a host restores a session.
            juce::MemoryBlock state;
            state.fromBase64Encoding (setting.fromFirstOccurrenceOf ("=", false, false));
            processor.setStateInformation (state.getData(), (int) state.getSize());
            continue;
        }
        auto* param = findByName (processor, setting.upToLastOccurrenceOf ("=", false, false));
        if (param == nullptr)
        {
            std::fprintf (stderr, "no parameter named in '%s'\n", argv[i]);
            return 2;
        }
        param->setValueNotifyingHost (setting.fromLastOccurrenceOf ("=", false, false).getFloatValue());
    }

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    const int latencyPrepared = processor.getLatencySamples();

    if (inputPath != "-")
    {
        const auto input = readFloats (juce::File (inputPath));
        const int total = (int) input.size();
        std::vector<float> output ((size_t) total * 2);
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            buffer.setSize (2, n, false, false, true);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, input.data() + start, n);
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                std::memcpy (output.data() + (size_t) ch * (size_t) total + (size_t) start,
                             buffer.getReadPointer (ch), (size_t) n * sizeof (float));
        }

        juce::File (outputPath).replaceWithData (output.data(), output.size() * sizeof (float));
    }

    juce::String text;
    text << "latency.prepared\t" << latencyPrepared << "\n";
    text << "latency.after\t" << processor.getLatencySamples() << "\n";
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    text << "state\t" << state.toBase64Encoding() << "\n";
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        text << "program\t" << processor.getProgramName (i) << "\n";
    for (auto* param : processor.getParameters())
        text << "param\t" << param->getName (1024) << "\t" << juce::String (param->getDefaultValue(), 6)
             << "\t" << param->getNumSteps() << "\t" << (param->isBoolean() ? 1 : 0) << "\t"
             << param->getText (0.0f, 1024) << "\t" << param->getText (1.0f, 1024) << "\t"
             << juce::String (param->getValue(), 6) << "\t" << rangeOf (*param).start << "\t"
             << rangeOf (*param).end << "\n";
    return report.replaceWithText (text, false, false, "\n") ? 0 : 1;
}
