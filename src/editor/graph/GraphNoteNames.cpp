#include "GraphNoteNames.h"

#include "NoteNames.h"

juce::String graphPitchName (int pitchClass24, bool /*english*/)
{
    const int q = ((pitchClass24 % 24) + 24) % 24;
    const int below = q / 2;
    if (q % 2 == 0)
        return kRootNames[below];

    // Between semitone `below` and the one above: C, D, F, G, A go up a half-sharp; D, E, G, A, B come
    // down a half-flat; between E and F, and B and C, the lower note goes up.
    const int above = (below + 1) % 12;
    const bool naturalBelow = juce::String (kRootNames[below]).length() == 1;
    const bool naturalAbove = juce::String (kRootNames[above]).length() == 1;
    if (naturalAbove && !naturalBelow)
        return juce::String (kRootNames[above]) + juce::String::fromUTF8 ("\xc2\xbd\xe2\x99\xad"); // ½♭
    return juce::String (kRootNames[below]) + juce::String::fromUTF8 ("\xc2\xbd\xe2\x99\xaf");     // ½♯
}
