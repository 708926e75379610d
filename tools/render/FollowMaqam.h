#pragma once

#include "RenderOptions.h"
#include "Renderer.h"
#include "core/tuning/StepOffsets.h"
#include "engine/detect/timeline/MaqamTimeline.h"

#include <juce_core/juce_core.h>

#include <vector>

class TuneProcessor;

/** --maqam follow: detects the timeline of INPUT (see MaqamTimeline) and corrects each section with its
    own maqam, root and tuning (and, with --learn-intonation, its own measured intonation as offsets).
    The first section's settings are written into the options as --maqam auto would; the others are
    handed to the processor while rendering, at the first block that starts at or after the
    section's start (in the middle of a rest): the steps and offsets first, through the processor's
    hand-over of step changes (a change reaches the engine once two consecutive blocks read it), the
    root and tuning one block later, so the engine meets the new scale whole, in one block. A whole
    take whose detection is refused (see AutoMaqam) is refused here too. */
namespace FollowMaqam
{
struct Section
{
    double startSeconds = 0.0, endSeconds = 0.0;
    int maqamIndex = 0;
    int root = 0;
    float tuningHz = 440.0f;
    StepOffsets::Set offsets{}; ///< zeros without --learn-intonation
    Detect::Candidate candidate;
};

struct Plan
{
    juce::String error; ///< empty on success
    std::vector<Section> sections;
    juce::String text; ///< the timeline as printed (TimelineReport::text)
    juce::String csv;  ///< the timeline as CSV (TimelineReport::csv)
};

/** Detects the timeline and writes the first section's settings into the options. */
Plan prepare (RenderOptions& options, const juce::File& input);

/** Hands each next section to the processor as the render reaches it; call before each block. */
class Switcher
{
public:
    Switcher (TuneProcessor& processor, const Plan& plan, double sampleRate);

    /** The block about to be processed starts at this input sample. */
    void beforeBlock (long long firstSample);

private:
    TuneProcessor& processor;
    const Plan& plan;
    double rate;
    size_t next = 1;      // the next section to hand over
    int rootPending = -1; // a section whose root and tuning follow in the next block
};
} // namespace FollowMaqam
