/*
 * Runs the file-level detection and turns its best candidate into render options. apply calls
 * DetectFile::run, then refusal, and then writes the maqam, root, tuning and optional step offsets
 * into the options. refusal and measuredOffsets are shared with the follow mode, so both modes
 * apply the same bar and the same rounding.
 */
#include "AutoMaqam.h"

#include "DetectFile.h"
#include "DetectReport.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/TuneParameters.h"
#include "core/text/NumberText.h"
#include "engine/detect/MaqamDetector.h"

#include <cmath>
#include <vector>

double AutoMaqam::defaultMinConfidence()
{
    // The threshold is read from a default-built detector, so the bar follows the detector's own
    // default.
    return MaqamDetector{}.uncertainBelow;
}

juce::String AutoMaqam::refusal (const Detect::Result& result, double bar)
{
    // Expects at least one candidate. Lowering the bar is suggested only when confidence alone is
    // the cause, since a lower bar cannot help a scale with too few steps.
    if (!result.scaleIncomplete && result.candidates[0].tonicConfidence >= bar)
        return {};
    return DetectReport::warning (result, bar) +
           (result.scaleIncomplete ? juce::String() : juce::String ("; --min-confidence lowers the bar"));
}

std::vector<RenderOptions::StepOffset> AutoMaqam::measuredOffsets (const Detect::Candidate& best)
{
    std::vector<RenderOptions::StepOffset> measured;
    for (int k = 0; k < Detect::numSteps; ++k)
        if (best.stepEnabled[k] && best.intonation[k].measured)
            measured.push_back (
                {k, juce::jlimit (-50.0f, 50.0f, std::round (best.intonation[k].cents * 10.0f) / 10.0f)});
    return measured;
}

AutoMaqam::Choice AutoMaqam::apply (RenderOptions& options, const juce::File& input)
{
    Choice choice;
    const auto outcome = DetectFile::run (input);
    if (outcome.error.isNotEmpty())
    {
        choice.error = "--maqam auto: " + outcome.error;
        return choice;
    }
    // DetectFile::run gives at least one candidate whenever it reports no error, so candidates[0]
    // exists here.
    const auto& best = outcome.result.candidates[0];
    if (const auto why = refusal (outcome.result, options.minConfidence.value_or (defaultMinConfidence()));
        why.isNotEmpty())
    {
        choice.error = "--maqam auto: " + why;
        return choice;
    }
    options.maqamIndex = best.entries[0];
    if (!options.rootIndex)
        options.rootIndex = best.root;
    if (!options.tuningHz)
        options.tuningHz = (float) best.tuningHz;
    // Inserted at the front, before any --set the user gave.
    options.settings.insert (options.settings.begin(), {TuneParameters::rootHalfFlat, "0"});

    // The singer's own intonation of each sung step, before any --offset the user gave.
    int learnt = 0;
    if (options.learnIntonation)
    {
        const auto measured = measuredOffsets (best);
        learnt = (int) measured.size();
        options.offsets.insert (options.offsets.begin(), measured.begin(), measured.end());
    }

    const auto& m = kMaqamat[(size_t) best.entries[0]];
    // Reports the root and tuning actually used, which are the user's own when --root or --tuning
    // was given.
    choice.description << "detected " << juce::String::fromUTF8 (m.nameEn) << " ("
                       << juce::String::fromUTF8 (m.nameAr) << "), tonic " << DetectReport::tonicName (best)
                       << " " << juce::String (NumberText::fixed (best.tonicHz, 2)) << " Hz, confidence "
                       << juce::String (NumberText::fixed (best.confidence, 2)) << "; using root "
                       << kRootNames[*options.rootIndex] << ", tuning "
                       << juce::String (NumberText::fixed (*options.tuningHz, 1)) << " Hz";
    if (options.learnIntonation)
        choice.description << "; intonation of " << learnt << " steps learnt";
    return choice;
}
