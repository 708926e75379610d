#pragma once

#include "core/Maqamat.h"

#include <juce_core/juce_core.h>

#include <cstdint>

/** Which catalogue entry names a set of steps, and the name a musician says for it. The editor's maqam
    box, the tools' summaries and the Scala export's description all ask here. */
namespace MaqamNames
{
/** The entry's name as shown: without the family's name where musicians drop it (Suznak, Nayruz, Yakah,
    Huzam, Iraq, Husseini, Muhayyar, Shuri; سوزناك، نيروز ...), the catalogue's name otherwise. The
    catalogue keeps the full names (the tools accept both). An index out of range gives "". */
juce::String shown (int index, bool english);

/** Whether entry `index` switches on exactly the steps of mask (bit k = step k). */
bool matches (int index, std::uint32_t stepMask);

/** The entries that switch on exactly these steps, simplest first: the family's own entry (Kurd, not
    Hijazkar Kurd), then the fewest words in the shown name, then the catalogue's order. Writes at most
    capacity indices and returns how many there are in all. */
int sharingSteps (std::uint32_t stepMask, int* out, int capacity);

/** The entry that names these steps: the stored choice when its steps are the ones on, else the
    simplest entry with them, else -1 (steps changed by hand into no entry). */
int naming (int storedIndex, std::uint32_t stepMask);
} // namespace MaqamNames
