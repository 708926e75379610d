#pragma once

#include "engine/detect/MaqamDetector.h"

#include <string>

/** Sets one of the detector's tunable settings by a short name (the reports' --sweep and --knob):
    rest, low, final, range, held (the tonic cues' weights), fall (where the range's cue ends) and spread (the
   confidences' softmax width). False for a name it does not know. */
inline bool setDetectorKnob (MaqamDetector& d, const std::string& name, double v)
{
    auto& w = d.tonicWeights;
    if (name == "rest")
        w.phraseEndings = v;
    else if (name == "low")
        w.lowEndings = v;
    else if (name == "range")
        w.rangeBottom = v;
    else if (name == "final")
        w.finalNote = v;
    else if (name == "spread")
        d.confidenceSpread = v;
    else if (name == "cfit")
        d.confidenceWeights.scaleFit = v;
    else if (name == "cevidence")
        d.confidenceWeights.tonicEvidence = v;
    else if (name == "crange")
        d.confidenceWeights.rangeBottom = v;
    else if (name == "csung")
        d.confidenceWeights.sungTonic = v;
    else if (name == "cfinal")
        d.confidenceWeights.finalNote = v;
    else if (name == "sungshare")
        d.sungTonicShare = v;
    else if (name == "tvotes")
        d.tuningTonicVotes = v;
    else if (name == "tpitch")
        d.tuningFromPitch = v > 0.5;
    else if (name == "held")
        w.heldBottom = v;
    else if (name == "fall")
        w.bottomFall = v;
    else
        return false;
    return true;
}
