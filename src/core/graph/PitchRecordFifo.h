#pragma once

#include "core/SpscQueue.h"
#include "core/graph/PitchRecord.h"

/** Pitch records on their way from the audio thread to the editor's graph. At one record every 3 ms,
    the capacity holds about three seconds; a full queue drops records. */
using PitchRecordFifo = SpscQueue<PitchRecord, 1024>;
