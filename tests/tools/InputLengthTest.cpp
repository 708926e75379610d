#include "DetectCommand.h"
#include "RenderTestFiles.h"
#include "Renderer.h"
#include "TestSignals.h"
#include "core/TuneProcessor.h"
#include "core/io/WatchedInput.h"

#include <gtest/gtest.h>

#include <sstream>

// Files whose header claims more samples than they hold. The readers fill the missing part with
// silence and report success, so a trusted claim of 2^32 samples meant hours of writing silence.
// Every case here must stop at once: that shows in how little is written, not in a timing.

using namespace RenderTestFiles;

namespace
{
constexpr int realSamples = 4410; // 0.1 s

/** Overwrites bytes of a file in place. */
void patch (const juce::File& file, juce::int64 offset, const std::vector<uint8_t>& bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_LE (offset + (juce::int64) bytes.size(), (juce::int64) data.getSize());
    data.copyFrom (bytes.data(), (size_t) offset, bytes.size());
    ASSERT_TRUE (file.replaceWithData (data.getData(), data.getSize()));
}

std::vector<uint8_t> littleEndian32 (uint32_t v)
{
    return {(uint8_t) v, (uint8_t) (v >> 8), (uint8_t) (v >> 16), (uint8_t) (v >> 24)};
}

/** A 16-bit mono WAV of real samples whose data chunk (right after a 16-byte fmt chunk, as JUCE writes
    it) claims dataBytes. */
juce::File wavClaiming (const ScratchFolder& folder, const char* name, int samples, uint32_t dataBytes)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (write (file, {TestSignals::sine (220.0, fs, samples)}, fs, 16));
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto at = std::string (static_cast<const char*> (data.getData()), data.getSize()).find ("data");
    EXPECT_NE (at, std::string::npos);
    patch (file, (juce::int64) at + 4, littleEndian32 (dataBytes));
    return file;
}

/** A FLAC of real samples whose STREAMINFO claims totalSamples (36 bits at bytes 21..25). */
juce::File flacClaiming (const ScratchFolder& folder, const char* name, int samples, uint64_t totalSamples)
{
    const auto file = folder.file (name);
    EXPECT_TRUE (write (file, {TestSignals::sine (220.0, fs, samples)}, fs, 16));
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    EXPECT_EQ (std::string ((const char*) bytes, 4), "fLaC");
    EXPECT_EQ (bytes[4] & 0x7f, 0); // the first block is STREAMINFO
    patch (file, 21,
           {(uint8_t) ((bytes[21] & 0xf0) | ((totalSamples >> 32) & 0x0f)), (uint8_t) (totalSamples >> 24),
            (uint8_t) (totalSamples >> 16), (uint8_t) (totalSamples >> 8), (uint8_t) totalSamples});
    return file;
}

struct Forged
{
    const char* name;
    juce::File file;
    long long claimedSamples; ///< as the reader reports it
};
} // namespace

TEST (InputLength, AHeaderClaimingFarMoreThanTheFileHoldsFailsAtOnce)
{
    ScratchFolder folder;
    const std::vector<Forged> cases = {
        {"WAV data chunk of 0x7FFFFFF0 bytes", wavClaiming (folder, "a.wav", realSamples, 0x7ffffff0u),
         0x7ffffff0 / 2},
        {"WAV claiming 3 s more", wavClaiming (folder, "b.wav", realSamples, (realSamples + 3 * 44100) * 2),
         realSamples + 3 * 44100},
        // The largest claim STREAMINFO holds; the reader keeps its low 32 bits, 2^32 - 1 samples.
        {"FLAC claiming 2^36 - 1 samples", flacClaiming (folder, "c.flac", realSamples, (1ull << 36) - 1),
         0xffffffffll},
        {"FLAC claiming 3 s more", flacClaiming (folder, "d.flac", realSamples, realSamples + 3 * 44100),
         realSamples + 3 * 44100},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const InputEndSignal* inputEnd = nullptr;
        auto reader = WatchedInput::open (formats, c.file, inputEnd);
        ASSERT_NE (reader, nullptr);
        ASSERT_NE (inputEnd, nullptr);
        EXPECT_EQ (reader->lengthInSamples, c.claimedSamples); // the forgery reaches the reader

        TuneProcessor processor;
        RenderSettings settings;
        settings.inputEnd = inputEnd;
        const auto outcome = renderStream (processor, *reader, nullptr, settings);
        EXPECT_EQ (outcome.status, RenderOutcome::Status::badInput);
        EXPECT_LE (outcome.samplesWritten, 2 * 8192); // stopped within the first chunks
        EXPECT_NE (outcome.error.indexOf ("far short"), -1) << outcome.error;

        // The command exits with 2, says why and writes nothing.
        const auto out = folder.file ("out.wav");
        const auto r = run ({"-q", c.file.getFullPathName(), out.getFullPathName()});
        EXPECT_EQ (r.status, 2);
        EXPECT_NE (r.err.find ("truncated or its header is damaged"), std::string::npos) << r.err;
        EXPECT_FALSE (out.exists());
    }
}

TEST (InputLength, AFileEndingJustShortOfItsHeaderIsRenderedToTheClaimedLength)
{
    // A writer that miscounted its last few hundred samples: the claim is honoured, the gap is silence.
    ScratchFolder folder;
    const std::vector<Forged> cases = {
        {"WAV", wavClaiming (folder, "a.wav", realSamples, (realSamples + 300) * 2), realSamples + 300},
        {"FLAC", flacClaiming (folder, "b.flac", realSamples, realSamples + 300), realSamples + 300},
        {"honest FLAC", flacClaiming (folder, "c.flac", realSamples, realSamples), realSamples},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto out = folder.file ("out.wav");
        const auto r = run ({"-q", c.file.getFullPathName(), out.getFullPathName()});
        ASSERT_EQ (r.status, 0) << r.err;
        EXPECT_EQ ((long long) read (out).length(), c.claimedSamples);
    }
}

namespace
{
// 81 bytes found by fuzzing: STREAMINFO claiming 2^32 - 2^24 samples, then three 4096-sample frames of
// which the third restarts the numbering. The reader seeks back, its decoder gives up, and from then on
// it hands out silence without reading another byte: the file was never "dry".
const uint8_t stallingFlac[] = {
    0x66, 0x4c, 0x61, 0x43, 0x80, 0x00, 0x00, 0x22, 0x2c, 0x53, 0x69, 0x6b, 0x61, 0x00, 0x00, 0x00, 0x00,
    0xff, 0x0a, 0xc4, 0x00, 0x40, 0xff, 0x00, 0x01, 0xff, 0xff, 0xff, 0xff, 0xff, 0x60, 0xa8, 0x38, 0x01,
    0x00, 0x40, 0x60, 0x00, 0x00, 0x18, 0x00, 0x00, 0xff, 0xf8, 0x79, 0x08, 0x00, 0x0f, 0xff, 0x51, 0x00,
    0x00, 0x00, 0x93, 0x24, 0xff, 0xf8, 0x79, 0x08, 0x01, 0x0f, 0xff, 0x3a, 0x00, 0x01, 0xf4, 0x0a, 0x1d,
    0x87, 0xff, 0xf8, 0x79, 0x08, 0x00, 0x0f, 0xff, 0x51, 0x07, 0x00, 0x00, 0xff};
} // namespace

TEST (InputLength, AReaderThatStopsDecodingCannotRunOnPastWhatItsBytesHold)
{
    ScratchFolder folder;
    const auto file = folder.file ("stalls.flac");
    ASSERT_TRUE (file.replaceWithData (stallingFlac, sizeof stallingFlac));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const InputEndSignal* inputEnd = nullptr;
    auto reader = WatchedInput::open (formats, file, inputEnd);
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 1ll << 31); // hours of claimed audio

    TuneProcessor processor;
    RenderSettings settings;
    settings.inputEnd = inputEnd;
    const auto outcome = renderStream (processor, *reader, nullptr, settings);
    EXPECT_EQ (outcome.status, RenderOutcome::Status::badInput);
    // At most what the bytes read could encode, plus the second of look-ahead the rule allows.
    EXPECT_LE (outcome.samplesWritten, (long long) sizeof stallingFlac * InputEndSignal::maxFramesPerByte +
                                           (long long) reader->sampleRate + 8192);

    const auto out = folder.file ("out.wav");
    const auto r = run ({"-q", file.getFullPathName(), out.getFullPathName()});
    EXPECT_EQ (r.status, 2);
    EXPECT_NE (r.err.find ("truncated or its header is damaged"), std::string::npos) << r.err;
    EXPECT_FALSE (out.exists());
}

// mirvane-detect reads INPUT through the same path as the renderer: the same damaged files end it
// at once with 2 (it once spun for minutes on a FLAC claiming 27 hours). A cut-short WAV is analysed
// for what it holds (a recorder that crashed), which here is too little to decide.
TEST (InputLength, TheDetectorStopsOnTheSameDamagedFiles)
{
    ScratchFolder folder;
    ASSERT_TRUE (folder.file ("stalls.flac").replaceWithData (stallingFlac, sizeof stallingFlac));
    const struct
    {
        juce::File file;
        const char* reason;
    } cases[] = {
        {flacClaiming (folder, "c.flac", realSamples, (1ull << 36) - 1),
         "truncated or its header is damaged"},
        {flacClaiming (folder, "d.flac", realSamples, realSamples + 3 * 44100),
         "truncated or its header is damaged"},
        {folder.file ("stalls.flac"), "truncated or its header is damaged"},
        {wavClaiming (folder, "a.wav", realSamples, 0x7ffffff0u), "not enough voiced audio"},
        {wavClaiming (folder, "b.wav", realSamples, (realSamples + 3 * 44100) * 2),
         "not enough voiced audio"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out, err;
        EXPECT_EQ (DetectCommand::run ({c.file.getFullPathName()}, out, err), 2) << c.file.getFileName();
        EXPECT_NE (err.str().find (c.reason), std::string::npos) << c.file.getFileName() << ": " << err.str();
        EXPECT_TRUE (out.str().empty());
    }
}
