#pragma once

#include "SungNoteList.h"
#include "VoiceWithTruth.h"

#include <vector>

/** How well transcribed notes match a sung take whose notes are known: every sung note should be one
    transcribed note, on its step, starting where the voice reaches it. */
struct SungNoteScore
{
    int sung = 0;              ///< notes in the take
    int found = 0;             ///< sung notes with exactly one transcribed note over their middle
    int rightStep = 0;         ///< of those, on the step's key and bend within 25 cents
    int splits = 0;            ///< transcribed notes starting inside a sung note's steady stretch
    int extra = 0;             ///< transcribed notes over no sung note's middle
    double worstOnsetMs = 0;   ///< |start - sung onset| over the notes found
    double meanOnsetMs = 0;    ///< signed: late is positive
    double worstBendCents = 0; ///< |sent pitch - step pitch| over the notes on their step

    /** notes in input samples; stepKeyCents: each sung note's step in key cents (A4 = 6900). A sung onset
        is the first voiced sample after a silence, or the middle of the glide from the note before. */
    static SungNoteScore of (const VoiceWithTruth::Take& take, const std::vector<double>& stepKeyCents,
                             const SungNoteList& notes);
};
