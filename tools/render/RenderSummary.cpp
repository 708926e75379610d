#include "RenderSummary.h"

#include "ProcessorSetup.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/text/NumberText.h"
#include "core/text/Utf8Text.h"

namespace RenderSummary
{
juce::String maqamName (TuneProcessor& processor)
{
    bool steps[24], bypass[24];
    ProcessorSetup::readSteps (processor, steps, bypass);
    const int stored = (int) processor.apvts.getRawParameterValue (TuneParameters::maqam)->load();
    auto matches = [&] (int index)
    {
        const auto pattern = stepPattern (kMaqamat[(size_t) index]);
        for (int k = 0; k < kNumSteps; ++k)
            if (pattern[(size_t) k] != steps[k])
                return false;
        return true;
    };
    // The stored entry first, as the editor shows it; else the first entry with these steps.
    const int first = juce::jlimit (0, (int) kMaqamat.size() - 1, stored);
    if (matches (first))
        return juce::String::fromUTF8 (kMaqamat[(size_t) first].nameEn);
    for (int i = 0; i < (int) kMaqamat.size(); ++i)
        if (matches (i))
            return juce::String::fromUTF8 (kMaqamat[(size_t) i].nameEn);
    return "custom steps";
}

juce::String line (TuneProcessor& processor, const juce::File& output, double seconds, int latencySamples,
                   double sampleRate, bool latencyKept)
{
    bool steps[24], bypass[24];
    ProcessorSetup::readSteps (processor, steps, bypass);
    juce::StringArray on;
    for (int k = 0; k < kNumSteps; ++k)
        if (steps[k])
            on.add (juce::String (k));
    const int root =
        juce::jlimit (0, 11, (int) processor.apvts.getRawParameterValue (TuneParameters::root)->load());

    juce::String s;
    s << "wrote " << Utf8Text::describe (output.getFileName().toStdString()) << ": "
      << juce::String (NumberText::fixed (seconds, 2)) << " s, " << maqamName (processor) << " on "
      << kRootNames[root] << " (steps " << (on.isEmpty() ? juce::String ("none") : on.joinIntoString (" "))
      << "), latency " << latencySamples << " samples ("
      << juce::String (NumberText::fixed (1000.0 * latencySamples / sampleRate, 1)) << " ms), "
      << (latencyKept ? "kept" : "removed");
    return s;
}
} // namespace RenderSummary
