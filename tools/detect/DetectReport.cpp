/*
 * Turns a detection result into the text and JSON that mirvane-detect prints. text and jsonObject
 * both walk the ranked candidates, best first, and find maqam names in kMaqamat through each
 * candidate's entries. namesJson, rounded and tonicName are shared with the timeline report.
 * warning and the JSON "uncertain" flag test the same two conditions, an incomplete scale or a
 * tonic confidence under the bar, so the printed warning and the flag agree. text and jsonObject
 * stay within numCandidates; stepList reaches candidates[0] only through warning, after its empty
 * check.
 */
#include "DetectReport.h"

#include "StepList.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/PitchNames.h"
#include "core/detect/DetectCatalogue.h"
#include "core/text/NumberText.h"

#include <cmath>

namespace DetectReport
{
namespace
{
juce::String fixed (double value, int decimals)
{
    return NumberText::fixed (value, decimals);
}

// One candidate as a JSON object, whose "maqam" is the index of its first entry. offsets_cents
// always has numSteps slots, so a step's position is its index. A slot is null for a step outside
// the scale, for a step that was not measured, and for every step when withOffsets is false, as
// for the runners-up.
juce::var candidateJson (const Detect::Candidate& c, bool withOffsets)
{
    auto* object = new juce::DynamicObject();
    juce::var out (object);
    object->setProperty ("maqam", c.entries[0]);
    object->setProperty ("names", namesJson (c));
    object->setProperty ("tonic_hz", rounded (c.tonicHz, 2));
    object->setProperty ("tonic_name", tonicName (c));
    object->setProperty ("root", c.root);
    object->setProperty ("tuning_hz", rounded (c.tuningHz, 2));
    object->setProperty ("confidence", rounded (c.confidence, 3));
    object->setProperty ("tonic_confidence", rounded (c.tonicConfidence, 3));
    object->setProperty ("maqam_confidence", rounded (c.maqamConfidence, 3));
    juce::Array<juce::var> offsets;
    for (int k = 0; k < Detect::numSteps; ++k)
        offsets.add (withOffsets && c.stepEnabled[k] && c.intonation[k].measured
                         ? rounded (c.intonation[k].cents, 1)
                         : juce::var());
    object->setProperty ("offsets_cents", offsets);
    return out;
}

// The best candidate's scale and the result's missing steps are packed as bit masks, bit k for
// step k; for example, steps 0, 2 and 3 give 0b1101 = 13. StepList::named gets the root and both
// masks. The masks are 32-bit, so this holds only while numSteps is at most 32.
juce::String stepList (const Detect::Result& result)
{
    // Above the best candidate's root, each with its note as that candidate spells it.
    const auto& best = result.candidates[0];
    std::uint32_t scale = 0, missing = 0;
    for (int k = 0; k < Detect::numSteps; ++k)
    {
        scale |= best.stepEnabled[k] ? 1u << k : 0u;
        missing |= result.missingSteps[k] ? 1u << k : 0u;
    }
    return StepList::named (best.root, scale, missing);
}
} // namespace

// Rounds half away from zero at the given decimals: rounded (440.256, 2) scales to 44025.6, rounds
// to 44026 and divides back to 440.26.
juce::var rounded (double value, int decimals)
{
    const double scale = std::pow (10.0, decimals);
    return std::round (value * scale) / scale;
}

// One {en, ar} object per entry of the candidate, in the candidate's order, so the entry behind
// the "maqam" index comes first.
juce::var namesJson (const Detect::Candidate& c)
{
    juce::Array<juce::var> names;
    for (int i = 0; i < c.numEntries; ++i)
    {
        const auto& m = kMaqamat[(size_t) c.entries[i]];
        auto* name = new juce::DynamicObject();
        name->setProperty ("en", juce::String::fromUTF8 (m.nameEn));
        name->setProperty ("ar", juce::String::fromUTF8 (m.nameAr));
        names.add (juce::var (name));
    }
    return names;
}

juce::String tonicName (const Detect::Candidate& c)
{
    return DetectCatalogue::tonicNameEnglish (c);
}

// An incomplete scale is reported before a low confidence. Both make the result uncertain, but
// only the step list says what was not sung. With no candidates there is nothing to warn about,
// and the result is empty.
juce::String warning (const Detect::Result& result, double minConfidence)
{
    if (result.numCandidates == 0)
        return {};
    const auto& best = result.candidates[0];
    const auto name = juce::String::fromUTF8 (kMaqamat[(size_t) best.entries[0]].nameEn);
    if (result.scaleIncomplete)
        return "too few pitch classes to name a maqam: steps " + stepList (result) + " of " + name +
               " (above its root) were not sung";
    if (best.tonicConfidence < minConfidence)
        return "uncertain: the tonic's confidence " + fixed (best.tonicConfidence, 2) + " is below " +
               fixed (minConfidence, 2) + " (maqam " + fixed (best.maqamConfidence, 2) + "); " + name +
               " on " + tonicName (best) + " is only the best guess";
    return {};
}

// Prints at most top candidates. The best is labelled "Best:" and the others are numbered from 2;
// only the best gets the line of measured offsets.
juce::String text (const Detect::Result& result, int top)
{
    juce::String out;
    for (int i = 0; i < juce::jmin (top, result.numCandidates); ++i)
    {
        const auto& c = result.candidates[i];
        juce::StringArray en, ar;
        for (int n = 0; n < c.numEntries; ++n)
        {
            en.add (juce::String::fromUTF8 (kMaqamat[(size_t) c.entries[n]].nameEn));
            ar.add (juce::String::fromUTF8 (kMaqamat[(size_t) c.entries[n]].nameAr));
        }
        out << (i == 0 ? "Best: " : juce::String (i + 1) + ".   ") << en.joinIntoString (" / ") << "  ("
            << ar.joinIntoString (" / ") << ")\n"
            << "      tonic " << tonicName (c) << " " << fixed (c.tonicHz, 2) << " Hz, root "
            << kRootNames[c.root] << " (" << c.root << "), tuning A4 = " << fixed (c.tuningHz, 2)
            << " Hz, confidence " << fixed (c.confidence, 2) << " (tonic " << fixed (c.tonicConfidence, 2)
            << ", maqam " << fixed (c.maqamConfidence, 2) << ")\n";
        if (i == 0)
        {
            // Each step by its index above the root and its note, as the candidate spells it.
            std::uint32_t mask = 0;
            for (int k = 0; k < Detect::numSteps; ++k)
                mask |= c.stepEnabled[k] ? 1u << k : 0u;
            const PitchNames::ScaleSpelling spelling (c.root, mask);
            juce::StringArray offsets;
            // A measured step shows its signed cents and its count, for example "+3.5 c (12)". A
            // negative value gets its minus from fixed, so only the plus is added here. An enabled
            // step with no measurement reads "not sung", and steps outside the scale are left out.
            for (int k = 0; k < Detect::numSteps; ++k)
                if (c.stepEnabled[k])
                    offsets.add ("step " + juce::String (k) + " " +
                                 spelling.english (PitchNames::stepPitch (c.root, k), false) + ": " +
                                 (c.intonation[k].measured ? (c.intonation[k].cents >= 0 ? "+" : "") +
                                                                 fixed (c.intonation[k].cents, 1) + " c (" +
                                                                 juce::String (c.intonation[k].count) + ")"
                                                           : juce::String ("not sung")));
            out << "      measured offsets: " << offsets.joinIntoString (", ") << "\n";
        }
    }
    return out;
}

juce::String json (const Detect::Result& result, int top, double analysedSeconds, double minConfidence)
{
    return juce::JSON::toString (jsonObject (result, top, analysedSeconds, minConfidence), true);
}

// With no candidate the object is empty and has no fields. Otherwise the best candidate's own
// object becomes the root, and the runners-up go under "candidates" without offsets; with top 3
// those are candidates 1 and 2.
juce::var jsonObject (const Detect::Result& result, int top, double analysedSeconds, double minConfidence)
{
    if (result.numCandidates == 0)
        return juce::var (new juce::DynamicObject());
    auto best = candidateJson (result.candidates[0], true);
    auto* object = best.getDynamicObject();
    juce::Array<juce::var> others;
    for (int i = 1; i < juce::jmin (top, result.numCandidates); ++i)
        others.add (candidateJson (result.candidates[i], false));
    object->setProperty ("candidates", others);
    // The same two conditions as warning, so "uncertain" is true exactly when warning returns a
    // line.
    object->setProperty ("uncertain",
                         result.scaleIncomplete || result.candidates[0].tonicConfidence < minConfidence);
    juce::Array<juce::var> missing;
    for (int k = 0; k < Detect::numSteps; ++k)
        if (result.missingSteps[k])
            missing.add (k);
    // The indices of the steps the result marks missing, in ascending order, for example [3, 6].
    object->setProperty ("missing_steps", missing);
    object->setProperty ("stable_seconds", rounded (result.stableSeconds, 1));
    object->setProperty ("analysed_seconds", rounded (analysedSeconds, 1));
    return best;
}
} // namespace DetectReport
