/*
 * Prints a MaqamTimeline's sections as text lines, a JSON array and CSV rows, one per section in
 * the timeline's order. Each format adds the caller's offset to the section times, so in a part
 * that began at 30 s, a section starting at 2 s prints as 32 s. Names, tonic names and rounding
 * come from DetectReport, so they agree with the single-result report.
 */
#include "TimelineReport.h"

#include "DetectReport.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/text/NumberText.h"

#include <cmath>

namespace TimelineReport
{
namespace
{
// All the candidate's entries joined by " / ", in English or in Arabic.
juce::String names (const Detect::Candidate& c, bool arabic)
{
    juce::StringArray list;
    for (int n = 0; n < c.numEntries; ++n)
    {
        const auto& m = kMaqamat[(size_t) c.entries[n]];
        list.add (juce::String::fromUTF8 (arabic ? m.nameAr : m.nameEn));
    }
    return list.joinIntoString (" / ");
}
} // namespace

// Names only the first entry, where the text report lists every entry.
juce::String shortName (const Detect::Candidate& c)
{
    return juce::String::fromUTF8 (kMaqamat[(size_t) c.entries[0]].nameEn) + " on " +
           DetectReport::tonicName (c);
}

juce::String text (const MaqamTimeline& timeline, double offset)
{
    const auto& sections = timeline.sections();
    juce::String out;
    // The word is singular only for exactly one section. The timeline's note, when it has one, is
    // printed in brackets as a remark on the whole take.
    out << "Timeline: " << (int) sections.size() << (sections.size() == 1 ? " section" : " sections");
    if (!timeline.note().empty())
        out << " (" << juce::String (timeline.note()) << ": the whole take's answer)";
    out << "\n";
    for (const auto& s : sections)
    {
        const auto& c = s.candidate;
        // Times are padded to seven characters, so the columns line up up to 99999.9 s.
        out << "  " << juce::String (NumberText::fixed (offset + s.startSeconds, 1)).paddedLeft (' ', 7)
            << " - " << juce::String (NumberText::fixed (offset + s.endSeconds, 1)).paddedLeft (' ', 7)
            << " s  " << names (c, false) << "  (" << names (c, true) << "), tonic "
            << DetectReport::tonicName (c) << " " << NumberText::fixed (c.tonicHz, 2) << " Hz, root "
            << kRootNames[c.root] << ", tuning A4 = " << NumberText::fixed (c.tuningHz, 2)
            << " Hz, confidence " << NumberText::fixed (c.confidence, 2) << (s.uncertain ? ", uncertain" : "")
            << "\n";
    }
    return out;
}

juce::var json (const MaqamTimeline& timeline, double offset)
{
    juce::Array<juce::var> out;
    for (const auto& s : timeline.sections())
    {
        const auto& c = s.candidate;
        auto* object = new juce::DynamicObject();
        object->setProperty ("start_s", DetectReport::rounded (offset + s.startSeconds, 2));
        object->setProperty ("end_s", DetectReport::rounded (offset + s.endSeconds, 2));
        // "maqam" is the first entry's index, while "names" lists every entry of the candidate.
        object->setProperty ("maqam", c.entries[0]);
        object->setProperty ("names", DetectReport::namesJson (c));
        object->setProperty ("tonic_hz", DetectReport::rounded (c.tonicHz, 2));
        object->setProperty ("tonic_name", DetectReport::tonicName (c));
        object->setProperty ("root", c.root);
        object->setProperty ("tuning_hz", DetectReport::rounded (c.tuningHz, 2));
        object->setProperty ("confidence", DetectReport::rounded (c.confidence, 3));
        object->setProperty ("uncertain", s.uncertain);
        out.add (juce::var (object));
    }
    return out;
}

// Times get three decimals here, two in JSON and one in text. Both names are written in quotes,
// and uncertain is written as 1 or 0.
juce::String csv (const MaqamTimeline& timeline, double offset)
{
    juce::String out =
        "start_s,end_s,maqam,name_en,tonic_hz,tonic_name,root,tuning_hz,confidence,uncertain\n";
    for (const auto& s : timeline.sections())
    {
        const auto& c = s.candidate;
        out << NumberText::fixed (offset + s.startSeconds, 3) << ","
            << NumberText::fixed (offset + s.endSeconds, 3) << "," << c.entries[0] << ",\""
            << juce::String::fromUTF8 (kMaqamat[(size_t) c.entries[0]].nameEn) << "\","
            << NumberText::fixed (c.tonicHz, 2) << ",\"" << DetectReport::tonicName (c) << "\"," << c.root
            << "," << NumberText::fixed (c.tuningHz, 3) << "," << NumberText::fixed (c.confidence, 3) << ","
            << (s.uncertain ? 1 : 0) << "\n";
    }
    return out;
}
} // namespace TimelineReport
