#include "editor/graph/GraphNoteNames.h"

#include "core/PitchNames.h"

juce::String graphPitchName (int pitchClass24, bool english)
{
    // The program's one naming function, for the pitch class in the octave from C4.
    const int q = ((pitchClass24 % 24) + 24) % 24;
    return english ? PitchNames::english (q, false, true) : PitchNames::arabic (q, false);
}
