#include "RenderSummary.h"

#include "ProcessorSetup.h"
#include "core/MaqamNames.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/text/NumberText.h"
#include "core/text/Utf8Text.h"

namespace RenderSummary
{
juce::String maqamName (TuneProcessor& processor)
{
    // As the editor's maqam box names the steps: the stored entry, else the simplest with these steps.
    const int stored = (int) processor.apvts.getRawParameterValue (TuneParameters::maqam)->load();
    const int named = MaqamNames::naming (stored, StepMasks::read (processor.apvts).on);
    return named >= 0 ? juce::String::fromUTF8 (kMaqamat[(size_t) named].nameEn)
                      : juce::String ("custom steps");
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
