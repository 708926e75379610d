#include "DetectReport.h"

#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/PitchNames.h"
#include "core/detect/DetectCatalogue.h"
#include "core/text/NumberText.h"

namespace DetectReport
{
namespace
{
juce::String fixed (double value, int decimals)
{
    return NumberText::fixed (value, decimals);
}

juce::String jsonString (const juce::String& s)
{
    juce::String out ("\"");
    for (auto ch : s)
    {
        if (ch == '"' || ch == '\\')
            out << "\\" << juce::String::charToString (ch);
        else if (ch < 0x20)
            out << "\\u" << juce::String::toHexString ((int) ch).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (ch);
    }
    return out + "\"";
}

juce::String candidateJson (const Detect::Candidate& c, bool withOffsets)
{
    juce::StringArray names, offsets;
    for (int i = 0; i < c.numEntries; ++i)
    {
        const auto& m = kMaqamat[(size_t) c.entries[i]];
        names.add ("{\"en\": " + jsonString (juce::String::fromUTF8 (m.nameEn)) +
                   ", \"ar\": " + jsonString (juce::String::fromUTF8 (m.nameAr)) + "}");
    }
    for (int k = 0; k < Detect::numSteps; ++k)
        offsets.add (withOffsets && c.stepEnabled[k] && c.intonation[k].measured
                         ? fixed (c.intonation[k].cents, 1)
                         : juce::String ("null"));
    return "{\"maqam\": " + juce::String (c.entries[0]) + ", \"names\": [" + names.joinIntoString (", ") +
           "], \"tonic_hz\": " + fixed (c.tonicHz, 2) + ", \"tonic_name\": " + jsonString (tonicName (c)) +
           ", \"root\": " + juce::String (c.root) + ", \"tuning_hz\": " + fixed (c.tuningHz, 2) +
           ", \"confidence\": " + fixed (c.confidence, 3) + ", \"offsets_cents\": [" +
           offsets.joinIntoString (", ") + "]";
}
} // namespace

juce::String tonicName (const Detect::Candidate& c)
{
    return DetectCatalogue::tonicNameEnglish (c);
}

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
            << " Hz, confidence " << fixed (c.confidence, 2) << "\n";
        if (i == 0)
        {
            // Each step by its index above the root and its note, as the candidate spells it.
            std::uint32_t mask = 0;
            for (int k = 0; k < Detect::numSteps; ++k)
                mask |= c.stepEnabled[k] ? 1u << k : 0u;
            const PitchNames::ScaleSpelling spelling (c.root, mask);
            juce::StringArray offsets;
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

juce::String json (const Detect::Result& result, int top, double analysedSeconds)
{
    if (result.numCandidates == 0)
        return "{}";
    juce::StringArray others;
    for (int i = 1; i < juce::jmin (top, result.numCandidates); ++i)
        others.add (candidateJson (result.candidates[i], false) + "}");
    return candidateJson (result.candidates[0], true) + ", \"candidates\": [" + others.joinIntoString (", ") +
           "], \"stable_seconds\": " + fixed (result.stableSeconds, 1) +
           ", \"analysed_seconds\": " + fixed (analysedSeconds, 1) + "}";
}
} // namespace DetectReport
