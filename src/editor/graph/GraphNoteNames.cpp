#include "editor/graph/GraphNoteNames.h"

#include "core/PitchNames.h"

juce::String graphPitchName (int pitchClass24, bool english, bool asFlat)
{
    // The program's one naming function, for the pitch class in the octave from C4.
    const int q = ((pitchClass24 % 24) + 24) % 24;
    if (!english)
        return PitchNames::arabic (q, false);
    return PitchNames::english (asFlat ? PitchNames::spellAsFlat (q) : PitchNames::spell (q), false, true);
}
