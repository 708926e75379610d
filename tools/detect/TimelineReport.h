#pragma once

#include "engine/detect/timeline/MaqamTimeline.h"

#include <juce_core/juce_core.h>

#include <vector>

/** How the tools print a take's timeline: one line per section (mirvane-detect --timeline and
    mirvane-render --maqam follow), the JSON "sections" array, and CSV for other programs. Times are
    seconds in the file (offsetSeconds: where the analysed part began). */
namespace TimelineReport
{
juce::String text (const MaqamTimeline& timeline, double offsetSeconds);

/** The "sections" array: one object per section with start_s, end_s, maqam, names, tonic_hz,
    tonic_name, root, tuning_hz, confidence and uncertain. */
juce::var json (const MaqamTimeline& timeline, double offsetSeconds);

/** A header line and one row per section: start_s,end_s,maqam,name_en,tonic_hz,tonic_name,root,
    tuning_hz,confidence,uncertain. */
juce::String csv (const MaqamTimeline& timeline, double offsetSeconds);

/** "Bayati on D", in English. */
juce::String shortName (const Detect::Candidate& c);
} // namespace TimelineReport
