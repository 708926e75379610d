#pragma once

/** The twelve pitch-class names, index 0 = C. Stored by position in the "root" parameter. */
inline constexpr const char* kRootNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                               "F#", "G",  "G#", "A",  "A#", "B"};
