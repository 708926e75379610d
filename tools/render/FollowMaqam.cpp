/*
 * Builds a per-section render plan from the maqam timeline and switches the processor between
 * sections during the render. prepare runs the detection with a timeline and refuses it under the
 * same rules as --maqam auto. It then copies each section into the plan and writes the first
 * section into the options. Switcher hands the sections from the second on to the processor, block
 * by block. The plan must outlive the Switcher, which holds it by reference.
 */
#include "FollowMaqam.h"

#include "AutoMaqam.h"
#include "DetectFile.h"
#include "ProcessorSetup.h"
#include "TimelineReport.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/text/NumberText.h"

namespace FollowMaqam
{
namespace
{
// Every offset stays zero unless learn is set; the values from measuredOffsets are already rounded
// and clamped.
StepOffsets::Set offsetsOf (const Detect::Candidate& c, bool learn)
{
    StepOffsets::Set set{};
    if (learn)
        for (const auto& o : AutoMaqam::measuredOffsets (c))
            set[(size_t) o.step] = o.cents;
    return set;
}
} // namespace

Plan prepare (RenderOptions& options, const juce::File& input)
{
    Plan plan;
    MaqamTimeline timeline;
    const auto outcome = DetectFile::run (input, 0.0, 0.0, &timeline);
    if (outcome.error.isNotEmpty())
    {
        plan.error = "--maqam follow: " + outcome.error;
        return plan;
    }
    if (const auto why = AutoMaqam::refusal (
            outcome.result, options.minConfidence.value_or (AutoMaqam::defaultMinConfidence()));
        why.isNotEmpty())
    {
        plan.error = "--maqam follow: " + why;
        return plan;
    }
    for (const auto& s : timeline.sections())
    {
        Section section;
        section.startSeconds = s.startSeconds;
        section.endSeconds = s.endSeconds;
        section.candidate = s.candidate;
        section.maqamIndex = s.candidate.entries[0];
        section.root = s.candidate.root;
        section.tuningHz = (float) s.candidate.tuningHz;
        // Only named sections learn intonation; the other sections keep zero offsets.
        section.offsets = offsetsOf (s.candidate, options.learnIntonation && s.named);
        plan.sections.push_back (section);
    }
    plan.text = TimelineReport::text (timeline, 0.0);
    plan.csv = TimelineReport::csv (timeline, 0.0);

    const auto& first = plan.sections.front();
    options.maqamIndex = first.maqamIndex;
    options.rootIndex = first.root;
    options.tuningHz = first.tuningHz;
    options.settings.insert (options.settings.begin(), {TuneParameters::rootHalfFlat, "0"});
    std::vector<RenderOptions::StepOffset> offsets;
    // Only non-zero steps become offsets, so without learning none is added.
    for (int k = 0; k < Detect::numSteps; ++k)
        if (first.offsets[(size_t) k] != 0.0f)
            offsets.push_back ({k, first.offsets[(size_t) k]});
    options.offsets.insert (options.offsets.begin(), offsets.begin(), offsets.end());
    return plan;
}

Switcher::Switcher (TuneProcessor& p, const Plan& pl, double sampleRate)
    : processor (p)
    , plan (pl)
    , rate (sampleRate)
{
}

// Works in two stages across calls: a section's steps and offsets are handed over in one block,
// and its root and tuning in the next. For example, at 48000 Hz a section starting at 12.5 s waits
// for a block whose first sample is at least 600000. At most one section is handed over per call,
// so two sections that start within one block are taken one block apart.
void Switcher::beforeBlock (long long firstSample)
{
    if (rootPending >= 0)
    {
        // The steps were read by the block before; this block reads them again and hands them over, now
        // with their root and tuning.
        const auto& s = plan.sections[(size_t) rootPending];
        ProcessorSetup::setParameter (processor, TuneParameters::root, juce::String (s.root));
        // The tuning is held within 415 to 466 Hz before it is written.
        ProcessorSetup::setParameter (
            processor, TuneParameters::tuning,
            juce::String (NumberText::shortest (juce::jlimit (415.0f, 466.0f, s.tuningHz))));
        rootPending = -1;
    }
    // next starts at 1, because prepare wrote section 0 into the options.
    if (next >= plan.sections.size() || (double) firstSample < plan.sections[next].startSeconds * rate)
        return;
    const auto& s = plan.sections[next];
    ProcessorSetup::selectMaqam (processor, s.maqamIndex);
    processor.stepOffsets.store (s.offsets);
    rootPending = (int) next;
    ++next;
}
} // namespace FollowMaqam
