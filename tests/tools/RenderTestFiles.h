#pragma once

#include "RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sstream>
#include <vector>

/** Files and runs for the renderer's tests: a scratch folder per test, audio written and read
    through JUCE's own formats, and the command run in-process with its output captured. */
namespace RenderTestFiles
{
/** The rate of the test files. */
inline constexpr double fs = 44100.0;

/** A fresh folder, removed with everything in it when the object goes. */
struct ScratchFolder
{
    ScratchFolder()
        : dir (juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("mirvane-render-test-" + juce::Uuid().toString()))
    {
        dir.createDirectory();
    }
    ~ScratchFolder() { dir.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

    /** Names of everything in the folder, hidden files included (temporary files are hidden). */
    juce::StringArray names() const
    {
        juce::StringArray list;
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }

    juce::File dir;
};

/** Audio as plain vectors, one per channel. */
struct Audio
{
    double sampleRate = 44100.0;
    int bitsPerSample = 0;
    std::vector<std::vector<float>> channels;

    size_t length() const { return channels.empty() ? 0 : channels[0].size(); }
};

/** Writes channels in the format that the file's extension names (32 bits is float in WAV). */
inline bool write (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                   int bits = 32)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned) channels.size(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    std::vector<const float*> ptrs;
    for (const auto& c : channels)
        ptrs.push_back (c.data());
    return writer->writeFromFloatArrays (ptrs.data(), (int) ptrs.size(), (int) channels[0].size());
}

inline Audio read (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Audio a;
    if (reader == nullptr)
        return a;
    a.sampleRate = reader->sampleRate;
    a.bitsPerSample = (int) reader->bitsPerSample;
    a.channels.assign (reader->numChannels, std::vector<float> ((size_t) reader->lengthInSamples));
    std::vector<float*> ptrs;
    for (auto& c : a.channels)
        ptrs.push_back (c.data());
    reader->read (ptrs.data(), (int) ptrs.size(), 0, (int) reader->lengthInSamples);
    return a;
}

/** The result of one in-process run of the command. */
struct Run
{
    int status = -1;
    std::string out, err;
};

inline Run run (const juce::StringArray& args, const std::atomic<bool>* interrupt = nullptr)
{
    std::ostringstream out, err;
    Run r;
    r.status = RenderCommand::run (args, {out, err, false, interrupt});
    r.out = out.str();
    r.err = err.str();
    return r;
}
} // namespace RenderTestFiles
