#pragma once

#include <juce_core/juce_core.h>

/** The name the graph writes beside a grid line: pitch class in quarter tones, 0 = C, 1 = C half-sharp,
    ... 23 = C half-flat. Semitones as sharps ("C#"), or with asFlat as the flat of the natural above
    ("D♭"), as the scale's spelling writes them; a quarter tone is named after its nearest natural note, as a
    half-flat (E½♭, B½♭) or a half-sharp (C½♯, F½♯); in Arabic the traditional degree names. Both come from
    PitchNames, the program's one naming function. */
juce::String graphPitchName (int pitchClass24, bool english, bool asFlat = false);
