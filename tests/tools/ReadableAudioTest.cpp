#include "DetectCommand.h"
#include "RenderTestFiles.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <sstream>

// A header whose frame does not fit JUCE's PCM reader buffer (found by fuzzing: an AIFF claiming
// 53248-bit samples) used to keep the renderer and the detector reading for ever. Both refuse it
// with exit 2 before reading a sample (JUCE reads that size as a signed 16-bit number, so the
// message names its own reading of it); a hang here shows as the test's timeout.

using namespace RenderTestFiles;

namespace
{
/** A 16-bit mono AIFF of a short tone whose COMM chunk then claims bitsPerSample. */
juce::File aiffClaimingBits (const ScratchFolder& folder, int bitsPerSample)
{
    const auto file = folder.file ("huge-samples.aiff");
    EXPECT_TRUE (write (file, {TestSignals::sine (220.0, fs, 4410)}, fs, 16));
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto at = std::string (static_cast<const char*> (data.getData()), data.getSize()).find ("COMM");
    EXPECT_NE (at, std::string::npos);
    // COMM: id, size, channels (2 bytes), frames (4 bytes), then the sample size (2 bytes, big-endian).
    auto* bytes = static_cast<uint8_t*> (data.getData());
    bytes[at + 14] = (uint8_t) (bitsPerSample >> 8);
    bytes[at + 15] = (uint8_t) bitsPerSample;
    EXPECT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
    return file;
}
} // namespace

TEST (ReadableAudio, SamplesTooWideForAnyReaderAreRefusedByBothTools)
{
    ScratchFolder folder;
    const auto file = aiffClaimingBits (folder, 53248);
    const auto out = folder.file ("out.wav");

    const auto rendered = run ({"-q", file.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ (rendered.status, 2);
    EXPECT_NE (rendered.err.find ("bits per sample (at most 32"), std::string::npos) << rendered.err;
    EXPECT_FALSE (out.exists());

    std::ostringstream detectOut, detectErr;
    EXPECT_EQ (DetectCommand::run ({file.getFullPathName()}, detectOut, detectErr), 2);
    EXPECT_NE (detectErr.str().find ("bits per sample (at most 32"), std::string::npos) << detectErr.str();
}
