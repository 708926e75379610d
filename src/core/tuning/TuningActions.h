#pragma once

#include "core/tuning/ScalaScale.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

class TuneProcessor;

/** What the editor and the tools do with tunings: import and export .scl, reset the offsets. Message
    thread (or any thread that owns the processor while it is not playing). */
namespace TuningActions
{
/** Imports .scl text: switches on exactly its steps ("s0".."s23"), sets their offsets and every other
    offset to 0; root, tuning and bypasses stay. On a refusal nothing changes and the error says why. */
Scala::Error importText (TuneProcessor&, std::string_view text);

/** As importText(), reading a file first; a file larger than a scale file can be is refused unread. */
Scala::Error importFile (TuneProcessor&, const juce::File&);

/** The enabled steps and their offsets as .scl text; the description names the maqam and the root. */
std::string exportText (const TuneProcessor&);

/** Writes exportText() to a file; false if it could not be written. */
bool exportFile (const TuneProcessor&, const juce::File&);

/** Every offset back to 0. */
void resetOffsets (TuneProcessor&);

/** "Rast on D": the maqam the steps match (or "Custom steps") and the root. */
std::string describe (const TuneProcessor&);
} // namespace TuningActions
