/*
 * Tests the detect command's --timeline JSON. Each take is built by ModulatingTakes from catalogue
 * specs, rendered to WAV and run through detectJson. The checks require the sections to tile the
 * take in sung order, with each section carrying whole-take style fields. A take too short for two
 * sections must yield one section plus a timeline_note, in both JSON and text output.
 */
#include "CatalogueTakes.h"
#include "DetectCommand.h"
#include "ModulatingTakes.h"
#include "RenderTestFiles.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace detecttimelinetest
{
using RenderTestFiles::ScratchFolder;

// The command line is always --timeline --json --top 2. A nonzero status returns a void var, so
// the caller's isObject assertion fails and prints the captured err.
juce::var detectJson (const juce::File& file, std::string& err)
{
    std::ostringstream out, errors;
    const int status =
        DetectCommand::run ({file.getFullPathName(), "--timeline", "--json", "--top", "2"}, out, errors);
    err = errors.str();
    return status == 0 ? juce::JSON::parse (juce::String (out.str())) : juce::var();
}

// Each entry of the array is searched, since one catalogue maqam can carry several names.
bool namesInclude (const juce::var& names, const char* en)
{
    for (const auto& n : *names.getArray())
        if (n["en"].toString() == en)
            return true;
    return false;
}

// Beside the whole-take fields, "sections": contiguous from 0 to the end of the take, each with the
// documented fields and ranges, in the order sung.
TEST (DetectTimeline, JsonSectionsCarryTheDocumentedFields)
{
    ScratchFolder folder;
    // Two 40 s specs share the tonic 293.7 Hz: Bayati is sung first, then Saba.
    const auto take = ModulatingTakes::contour (
        {CatalogueTakes::spec ("Bayati", 293.7, 40.0, 3), CatalogueTakes::spec ("Saba", 293.7, 40.0, 4)});
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("take.wav"),
                                         {ModulatingTakes::render (take, 44100.0, 9)}, 44100.0, 16));
    std::string err;
    const auto v = detectJson (folder.file ("take.wav"), err);
    ASSERT_TRUE (v.isObject()) << err;
    EXPECT_TRUE (v["maqam"].isInt()); // the whole take's answer stays
    const auto sections = v["sections"];
    ASSERT_TRUE (sections.isArray());
    // One section is expected per maqam sung.
    ASSERT_EQ (sections.size(), 2) << juce::JSON::toString (sections);
    // Starting from 0 forces the first section to begin at the take's start. The exact match of
    // each start to the previous end rules out gaps and overlaps.
    double previousEnd = 0.0;
    for (const auto& s : *sections.getArray())
    {
        EXPECT_DOUBLE_EQ ((double) s["start_s"], previousEnd);
        EXPECT_GT ((double) s["end_s"], (double) s["start_s"]);
        previousEnd = s["end_s"];
        EXPECT_TRUE (s["maqam"].isInt() && (int) s["maqam"] >= 0 && (int) s["maqam"] < 56);
        ASSERT_TRUE (s["names"].isArray());
        EXPECT_TRUE (s["root"].isInt() && (int) s["root"] >= 0 && (int) s["root"] <= 11);
        EXPECT_GE ((double) s["tuning_hz"], 415.0);
        EXPECT_LE ((double) s["tuning_hz"], 466.0);
        EXPECT_GE ((double) s["confidence"], 0.0);
        EXPECT_LE ((double) s["confidence"], 1.0);
        // Both sections were sung on 293.7 Hz, so each tonic must fold to within 25 cents of it.
        EXPECT_NEAR (std::remainder (1200.0 * std::log2 ((double) s["tonic_hz"] / 293.7), 1200.0), 0.0, 25.0);
        EXPECT_TRUE (s["tonic_name"].isString());
        EXPECT_TRUE (s["uncertain"].isBool());
    }
    // The last section ends where the analysis ends.
    EXPECT_NEAR (previousEnd, (double) v["analysed_seconds"], 0.1);
    EXPECT_TRUE (namesInclude (sections[0]["names"], "Bayati")) << juce::JSON::toString (sections);
    EXPECT_TRUE (namesInclude (sections[1]["names"], "Saba")) << juce::JSON::toString (sections);
    // The boundary the detector finds must lie within 3 s of where the contour starts Saba.
    EXPECT_NEAR ((double) sections[1]["start_s"], take.startSeconds[1], 3.0);
    // The note appears only when the timeline falls back to a single section.
    EXPECT_FALSE (v.hasProperty ("timeline_note"));
}

// A take too short for two sections is one: the whole take's answer, with the reason.
TEST (DetectTimeline, ATakeTooShortIsOneSectionWithItsReason)
{
    ScratchFolder folder;
    // A single 20 s Hijaz spec.
    const auto take = ModulatingTakes::contour ({CatalogueTakes::spec ("Hijaz", 220.0, 20.0, 5)});
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("take.wav"),
                                         {ModulatingTakes::render (take, 44100.0, 2)}, 44100.0, 16));
    std::string err;
    const auto v = detectJson (folder.file ("take.wav"), err);
    ASSERT_TRUE (v.isObject()) << err;
    ASSERT_EQ (v["sections"].size(), 1);
    EXPECT_EQ ((int) v["sections"][0]["maqam"], (int) v["maqam"]);
    EXPECT_TRUE (v["timeline_note"].toString().contains ("shorter than two sections"));

    // The text output must report the same fallback.
    std::ostringstream out, errors;
    ASSERT_EQ (DetectCommand::run ({folder.file ("take.wav").getFullPathName(), "--timeline"}, out, errors),
               0);
    EXPECT_NE (out.str().find ("Timeline: 1 section (the take is shorter"), std::string::npos) << out.str();
}
} // namespace detecttimelinetest
