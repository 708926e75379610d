#pragma once

#include "core/Maqamat.h"
#include "engine/detect/DetectTypes.h"

#include <juce_core/juce_core.h>

#include <array>

/** The maqam catalogue as the detector takes it: each entry's degrees and its tonic (the entry's own
    tonicCents field: the root, or for the Sikah family the degree at 1150 cents). */
namespace DetectCatalogue
{
/** Tonic of one catalogue entry, in cents above its root. */
double tonicCents (const Maqam& maqam);

/** Where a candidate's tonic lies: a semitone (0 = C ... 11 = B), a quarter tone lower when halfFlat
    (the Sikah family's tonic sits a quarter tone below its root's neighbour). */
struct TonicNote
{
    int semitone = 0;
    bool halfFlat = false;
};
TonicNote tonicNote (const Detect::Candidate& candidate);

/** A candidate's tonic in quarter tones above C4 (PitchNames), and its name in English as the candidate's
    steps spell it ("D", "E half-flat", "G half-sharp", "B flat"): PitchNames, the program's one naming
    function. */
int tonicPitch (const Detect::Candidate& candidate);
juce::String tonicNameEnglish (const Detect::Candidate& candidate);

/** kMaqamat as detector entries, by catalogue position. */
const std::array<Detect::ScaleEntry, 56>& entries();
} // namespace DetectCatalogue
