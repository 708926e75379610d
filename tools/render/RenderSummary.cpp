/*
 * Builds the one-line summary printed after a successful render, reading the root and enabled
 * steps from the processor's parameter state when it is called. maqamName names those steps as the
 * editor's maqam box does, and line adds the file name, the duration, the root, the step list and
 * the latency in both samples and milliseconds.
 */
#include "RenderSummary.h"

#include "StepList.h"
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
// MaqamNames::naming is given the stored catalogue entry and the enabled-step mask; a negative
// result means no entry fits those steps.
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
    // Clamping keeps the index into kRootNames within its 12 names whatever the stored parameter
    // holds.
    const int root =
        juce::jlimit (0, 11, (int) processor.apvts.getRawParameterValue (TuneParameters::root)->load());
    const auto on = StepMasks::read (processor.apvts).on;

    juce::String s;
    // Milliseconds are 1000 × samples / rate, e.g. 837 samples at 44100 Hz gives 18.98, printed
    // with one decimal as "19.0".
    s << "wrote " << Utf8Text::describe (output.getFileName().toStdString()) << ": "
      << juce::String (NumberText::fixed (seconds, 2)) << " s, " << maqamName (processor) << " on "
      << kRootNames[root] << " (steps " << StepList::named (root, on, on) << "), latency " << latencySamples
      << " samples (" << juce::String (NumberText::fixed (1000.0 * latencySamples / sampleRate, 1))
      << " ms), " << (latencyKept ? "kept" : "removed");
    return s;
}
} // namespace RenderSummary
