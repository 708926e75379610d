/*
 * Converts between the parameter tree and Detect::Candidate. current() reads the on steps, root,
 * tuning and maqam box into a candidate for comparison; apply() writes a candidate back as one
 * host gesture and one undo step.
 */
#include "editor/detect/MaqamSetting.h"

#include "core/Maqamat.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "editor/UndoSupport.h"

Detect::Candidate MaqamSetting::current (TuneProcessor& processor)
{
    // A parameter that is missing or holds a non-finite value yields the fallback.
    auto plain = [&] (const char* id, float fallback)
    {
        const auto* v = processor.apvts.getRawParameterValue (id);
        return v != nullptr && std::isfinite (v->load()) ? v->load() : fallback;
    };
    Detect::Candidate c;
    const auto masks = StepMasks::read (processor.apvts);
    for (int k = 0; k < Detect::numSteps; ++k)
        c.stepEnabled[k] = masks.isOn (k);
    // The cast truncates before clamping, so 4.9 gives root 4.
    c.root = juce::jlimit (0, 11, (int) plain (TuneParameters::root, 4.0f));
    c.tuningHz = plain (TuneParameters::tuning, 440.0f);
    // The maqam box's value is clamped into the catalogue's index range.
    c.entries[0] = juce::jlimit (0, (int) kMaqamat.size() - 1, (int) plain (TuneParameters::maqam, 0.0f));
    c.numEntries = 1;
    return c;
}

bool MaqamSetting::apply (TuneProcessor& processor, const Detect::Candidate& c, bool withIntonation)
{
    const int maqam = c.entries[0];
    // Rejects an empty or out-of-range candidate before it indexes kMaqamat.
    if (c.numEntries <= 0 || maqam < 0 || maqam >= (int) kMaqamat.size())
        return false;

    using namespace TuneParameters;
    // The steps written come from the catalogue entry's pattern, not from the candidate's
    // stepEnabled.
    const auto pattern = stepPattern (kMaqamat[(size_t) maqam]);
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
    // add stores each value normalised to 0–1; an id with no parameter is skipped.
    auto add = [&processor, &changes] (const juce::String& id, float plain)
    {
        if (auto* p = processor.apvts.getParameter (id))
            changes.emplace_back (p, p->convertTo0to1 (plain));
    };
    add (TuneParameters::maqam, (float) maqam);
    for (int k = 0; k < kNumSteps; ++k)
        add (degreeId (k), pattern[(size_t) k] ? 1.0f : 0.0f);
    add (root, (float) c.root);
    // The tuning is clamped to 415–466 Hz: 470 is written as 466.
    add (tuning, (float) juce::jlimit (415.0, 466.0, c.tuningHz));
    add (rootHalfFlat, 0.0f);

    // One undo step, and one gesture for the host: every parameter's begins before any changes and ends
    // after all have changed. The step offsets are no host parameters (they live in the saved state):
    // stored beside the gesture, in the same undo step.
    UndoSupport::tuningStep (processor.apvts, processor.stepOffsets,
                             [&]
                             {
                                 for (auto& [p, v] : changes)
                                     p->beginChangeGesture();
                                 for (auto& [p, v] : changes)
                                     p->setValueNotifyingHost (v);
                                 for (auto& [p, v] : changes)
                                     p->endChangeGesture();
                                 if (withIntonation)
                                 {
                                     // The set starts at zero, so every step that is off or
                                     // unmeasured gets 0 cents; the whole set is replaced.
                                     StepOffsets::Set offsets{};
                                     for (int k = 0; k < kNumSteps; ++k)
                                         if (c.stepEnabled[k] && c.intonation[k].measured)
                                             offsets[(size_t) k] = c.intonation[k].cents;
                                     processor.stepOffsets.store (offsets);
                                 }
                             });
    return true;
}
