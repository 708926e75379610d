#pragma once

#include "RealData.h"
#include "RealEvaluation.h"

#include <map>
#include <string>
#include <vector>

/** The timeline on real performances (--timeline): each whole recording annotated with one makam, as a
    single-maqam take: the share of its voiced time whose section is within the annotated family
    (mapping.json, lenient), the false modulations per 10 minutes, and the same for the whole-take
    answer as a peer; all recordings and the held-out fold 0 on its own (nothing in the timeline was
    chosen on this data). */
namespace RealTimeline
{
void report (const std::vector<RealData::Recording>& recordings,
             const std::map<std::string, RealData::Answer>& mapping,
             const std::vector<RealEvaluation::Piece>& pieces, int threads);
} // namespace RealTimeline
