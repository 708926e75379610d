/*
 * Tests the detect command end to end. Each test renders a synthetic sung take in a known
 * catalogue maqam to a scratch file, runs DetectCommand::run in-process through detect(), and
 * checks the exit status and both captured streams. JSON output is parsed with juce::JSON and
 * checked field by field through expectCandidateFields, while text output is searched for
 * substrings. Every bad-input case must give exit 2, a reason on stderr and nothing on stdout.
 */
#include "DetectCommand.h"
#include "MaqamTakes.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace
{
using RenderTestFiles::ScratchFolder;

// One run's result: the command's return value and what it wrote to each stream.
struct Run
{
    // Stays -1 only until detect() stores the command's return value.
    int status = -1;
    std::string out, err;
};

// String streams stand in for stdout and stderr, so a test can require stderr to stay empty on
// success and stdout to stay empty on failure.
Run detect (const juce::StringArray& args)
{
    std::ostringstream out, err;
    Run r;
    r.status = DetectCommand::run (args, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

/** A sung take in a catalogue entry, 44.1 kHz mono. */
std::vector<float> take (int maqam, double tonicHz, double seconds, std::uint32_t seed)
{
    // The spec copies the entry's degree cents and takes its tonic from DetectCatalogue, so the
    // rendered take's maqam and tonic are known answers.
    MaqamTakes::Spec spec;
    for (double c : kMaqamat[(size_t) maqam].cents)
        spec.degreeCents.push_back (c);
    spec.tonicCents = DetectCatalogue::tonicCents (kMaqamat[(size_t) maqam]);
    spec.tonicHz = tonicHz;
    spec.seconds = seconds;
    spec.seed = seed;
    return MaqamTakes::render (spec);
}

bool isNumber (const juce::var& v)
{
    // A JSON number can arrive as an int, an int64 or a double, so range checks accept any of the
    // three.
    return v.isDouble() || v.isInt() || v.isInt64();
}

/** Every field a candidate must carry, with its type and range. */
void expectCandidateFields (const juce::var& c)
{
    // An ASSERT in a void helper returns only from the helper; it stops the checks below from
    // indexing into a value that is not an object.
    ASSERT_TRUE (c.isObject());
    // Catalogue indices run from 0 to 55.
    EXPECT_TRUE (c["maqam"].isInt() && (int) c["maqam"] >= 0 && (int) c["maqam"] < 56);
    ASSERT_TRUE (c["names"].isArray());
    EXPECT_GE (c["names"].size(), 1);
    for (const auto& n : *c["names"].getArray())
        EXPECT_TRUE (n["en"].isString() && n["ar"].isString());
    EXPECT_TRUE (isNumber (c["tonic_hz"]) && (double) c["tonic_hz"] > 0.0);
    EXPECT_TRUE (c["tonic_name"].isString());
    // Root is a pitch class with C as 0 (D is 2 below, G is 7 and A# is 10 in the setup tests).
    EXPECT_TRUE (c["root"].isInt() && (int) c["root"] >= 0 && (int) c["root"] <= 11);
    // The same tuning bounds that setParameter enforces: 415 is accepted and 466.1 is refused.
    EXPECT_TRUE (isNumber (c["tuning_hz"]) && (double) c["tuning_hz"] >= 415.0 &&
                 (double) c["tuning_hz"] <= 466.0);
    EXPECT_TRUE (isNumber (c["confidence"]) && (double) c["confidence"] >= 0.0 &&
                 (double) c["confidence"] <= 1.0);
    ASSERT_TRUE (c["offsets_cents"].isArray());
    // One slot per step of the 24-step grid, whether or not the step is on.
    EXPECT_EQ (c["offsets_cents"].size(), 24);
}
} // namespace

// The JSON object: the best candidate's fields, 24 offsets (null where the step is off), and the
// runners-up with the same fields; the answer is the take's maqam and tonic.
TEST (DetectCommand, JsonCarriesTheDocumentedFields)
{
    ScratchFolder folder;
    const int bayati = maqamIndexOf ("Bayati");
    const double tonicHz = 296.0; // about D, 7 cents off A440
    ASSERT_TRUE (
        RenderTestFiles::write (folder.file ("take.wav"), {take (bayati, tonicHz, 40.0, 5)}, 44100.0, 16));

    // --top 3 asks for three candidates: the best one's fields at the top level and two runners-up
    // under "candidates".
    const auto r = detect ({folder.file ("take.wav").getFullPathName(), "--json", "--top", "3"});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_TRUE (r.err.empty());
    const auto v = juce::JSON::parse (juce::String (r.out));
    expectCandidateFields (v);

    bool namesBayati = false;
    for (const auto& n : *v["names"].getArray())
        namesBayati = namesBayati || n["en"].toString() == "Bayati";
    EXPECT_TRUE (namesBayati) << r.out;
    // Octaves are folded: std::remainder by 1200 maps the cents difference into [-600, 600]. A
    // tonic reported at 592 Hz against 296 Hz is 1200 cents away, which folds to 0 and passes.
    EXPECT_NEAR (std::remainder (1200.0 * std::log2 ((double) v["tonic_hz"] / tonicHz), 1200.0), 0.0, 25.0);
    EXPECT_EQ ((int) v["root"], 2);
    EXPECT_EQ (v["tonic_name"].toString(), "D");

    // The pattern comes from the entry that won, so the null check holds for whichever entry is
    // reported; JSON null parses to a void var.
    const auto steps = kMaqamat[(size_t) (int) v["maqam"]];
    const auto pattern = stepPattern (steps);
    for (int k = 0; k < 24; ++k)
        if (!pattern[(size_t) k])
            EXPECT_TRUE (v["offsets_cents"][k].isVoid()) << "step " << k << " is off but has an offset";
    // Step 0 is the tonic itself.
    EXPECT_TRUE (isNumber (v["offsets_cents"][0])); // the tonic was sung

    ASSERT_TRUE (v["candidates"].isArray());
    EXPECT_EQ (v["candidates"].size(), 2);
    for (const auto& c : *v["candidates"].getArray())
    {
        expectCandidateFields (c);
        // Runners-up carry no nested list of their own.
        EXPECT_FALSE (c.hasProperty ("candidates"));
    }
}

// The text: English and Arabic names, the tonic with its half-flat mark, Hz, root, tuning.
TEST (DetectCommand, TextNamesTheMaqamInBothLanguages)
{
    ScratchFolder folder;
    const int sikah = maqamIndexOf ("Sikah");
    // E is 5 semitones below A (4 - 9), and the half-flat lowers it half a semitone more: 440 *
    // 2^(-5.5/12) is about 320.2 Hz.
    const double eHalfFlat = 440.0 * std::exp2 ((4.0 - 9.0 - 0.5) / 12.0);
    ASSERT_TRUE (
        RenderTestFiles::write (folder.file ("take.flac"), {take (sikah, eHalfFlat, 40.0, 6)}, 44100.0, 24));
    const auto r = detect ({folder.file ("take.flac").getFullPathName(), "--top", "2"});
    ASSERT_EQ (r.status, 0) << r.err;
    EXPECT_NE (r.out.find ("Sikah"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find (kMaqamat[(size_t) sikah].nameAr), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("tonic E half-flat"), std::string::npos) << r.out;
    EXPECT_NE (r.out.find ("Hz"), std::string::npos);
    // The "2." line only appears for a runner-up, and --top 2 asks for exactly one.
    EXPECT_NE (r.out.find ("2.  "), std::string::npos); // a runner-up
}

// Bad input: a clear message on stderr, exit 2, nothing on stdout, never a guessed maqam.
TEST (DetectCommand, BadInputExitsWithAReason)
{
    ScratchFolder folder;
    const double rate = 44100.0;
    const int rast = maqamIndexOf ("Rast");
    const auto sung = take (rast, 220.0, 30.0, 7);
    auto withNaN = sung;
    // Every 97th sample is NaN, which leaves most of the take intact.
    for (size_t i = 0; i < withNaN.size(); i += 97)
        withNaN[i] = std::numeric_limits<float>::quiet_NaN();
    // Twenty seconds of zeros.
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("silent.wav"),
                                         {std::vector<float> ((size_t) (20 * rate))}, rate));
    // Broadband noise has no pitch, so it holds no voiced audio.
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("noise.wav"),
                                         {TestSignals::noise ((int) (20 * rate), 0.3f, 3)}, rate));
    // Only the first second of the take is kept, which is too short to decide.
    ASSERT_TRUE (RenderTestFiles::write (
        folder.file ("short.wav"), {std::vector<float> (sung.begin(), sung.begin() + (long) rate)}, rate));
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("sung.wav"), {sung}, rate));
    ASSERT_TRUE (
        RenderTestFiles::write (folder.file ("nan.wav"), {withNaN}, rate)); // 32-bit float keeps the NaNs
    ASSERT_TRUE (RenderTestFiles::write (folder.file ("empty.wav"), {std::vector<float>()}, rate));
    // Text bytes behind an audio extension.
    folder.file ("text.wav").replaceWithText ("not audio");
    // A four-byte RIFF stub. chmod 0 then removes every permission, including the owner's read.
    folder.file ("locked.wav").replaceWithData ("RIFF", 4);
    folder.file ("locked.wav").setReadOnly (true);
    ::chmod (folder.file ("locked.wav").getFullPathName().toRawUTF8(), 0);

    auto path = [&folder] (const char* name) { return folder.file (name).getFullPathName(); };
    // For the take of 30 s: --start 31 falls outside it, and --start 20 with --length 15 would end
    // at 35 s.
    const struct
    {
        juce::StringArray args;
        const char* reason;
    } cases[] = {
        {{path ("missing.wav")}, "does not exist"},
        {{folder.dir.getFullPathName()}, "is a folder"},
        {{path ("text.wav")}, "not an audio file"},
        {{path ("silent.wav")}, "not enough voiced audio"},
        {{path ("noise.wav")}, "not enough voiced audio"},
        {{path ("short.wav")}, "not enough voiced audio"},
        {{path ("empty.wav")}, "holds no audio"},
        {{path ("sung.wav"), "--start", "31"}, "not inside INPUT"},
        {{path ("sung.wav"), "--start", "20", "--length", "15"}, "past the end"},
        {{path ("sung.wav"), "--length", "0"}, "more than 0"},
        {{path ("sung.wav"), "--start", "-1"}, "negative"},
        {{path ("sung.wav"), "--top", "0"}, "--top"},
        {{path ("sung.wav"), "--start", "nan"}, "number"},
        {{path ("sung.wav"), "--frobnicate"}, "unknown option"},
        {{}, "no INPUT"},
    };
    for (const auto& c : cases)
    {
        const auto r = detect (c.args);
        EXPECT_EQ (r.status, 2) << c.args.joinIntoString (" ");
        EXPECT_NE (r.err.find (c.reason), std::string::npos) << c.args.joinIntoString (" ") << ": " << r.err;
        EXPECT_TRUE (r.out.empty()) << r.out;
    }
    // This case runs outside the table because its outcome depends on the user running the tests.
    if (::geteuid() != 0) // root reads anything
        EXPECT_NE (detect ({path ("locked.wav")}).err.find ("cannot be read"), std::string::npos);

    // NaN samples count as silence: the take is still recognised.
    const auto nan = detect ({path ("nan.wav"), "--json"});
    ASSERT_EQ (nan.status, 0) << nan.err;
    EXPECT_TRUE (juce::JSON::parse (juce::String (nan.out))["maqam"].isInt());

    // A header claiming three hours over half a minute of data (a recording cut short): only what the file
    // holds is analysed, without writing three hours of audio.
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (folder.file ("sung.wav").loadFileAsData (bytes));
        juce::int64 dataAt = -1;
        // The search starts past the 12-byte RIFF header. i + 8 keeps the four-byte size field
        // after the "data" id inside the buffer.
        for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
            if (std::memcmp (static_cast<const char*> (bytes.getData()) + i, "data", 4) == 0)
            {
                dataAt = (juce::int64) i;
                break;
            }
        ASSERT_GT (dataAt, 0);
        // 3 * 3600 * 44100 * 4 = 1,905,120,000 bytes, which still fits in the 32-bit size field.
        const auto claimed = (std::uint32_t) (3 * 3600 * rate * 4); // 32-bit float mono
        // The chunk's size field sits right after its four-byte id.
        std::memcpy (static_cast<char*> (bytes.getData()) + dataAt + 4, &claimed, 4);
        ASSERT_TRUE (folder.file ("long.wav").replaceWithData (bytes.getData(), bytes.getSize()));
        const auto longRun = detect ({path ("long.wav"), "--json"});
        ASSERT_EQ (longRun.status, 0) << longRun.err;
        // About 30 s are analysed, the length actually held, not the three hours claimed.
        EXPECT_NEAR ((double) juce::JSON::parse (juce::String (longRun.out))["analysed_seconds"],
                     (double) sung.size() / rate, 0.1);
    }

    // A window inside the take is analysed on its own.
    const auto part = detect ({path ("sung.wav"), "--start", "5", "--length", "20", "--json"});
    // The window runs from 5 s to 25 s and lies wholly inside the 30 s take.
    EXPECT_EQ (part.status, 0) << part.err;
}
