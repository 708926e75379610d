#include "DetectCommand.h"
#include "DetectReport.h"

#include "detect/DetectCatalogue.h"
#include "detect/TrackedDetection.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace DetectCommand
{
namespace
{
struct Options
{
    juce::String input;
    bool json = false;
    int top = 3;
    double startSeconds = 0.0;
    double lengthSeconds = -1.0; // to the end
};

bool parseNumber (const juce::String& text, double& value)
{
    const auto t = text.trim();
    if (t.isEmpty() || !t.containsOnly ("0123456789.+-eE"))
        return false;
    value = t.getDoubleValue();
    return std::isfinite (value);
}

/** Parses args into options; returns an error message, empty on success. */
juce::String parse (const juce::StringArray& args, Options& o, bool& help)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        auto value = [&] (double& v) -> juce::String
        {
            if (i + 1 >= args.size())
                return a + " needs a value";
            if (!parseNumber (args[++i], v))
                return a + " needs a number, not \"" + args[i] + "\"";
            return {};
        };
        if (a == "--help" || a == "-h")
            help = true;
        else if (a == "--json")
            o.json = true;
        else if (a == "--top")
        {
            double v = 0.0;
            if (auto e = value (v); e.isNotEmpty())
                return e;
            if (v < 1.0 || v > Detect::maxCandidates || v != std::floor (v))
                return "--top must be a whole number from 1 to " + juce::String (Detect::maxCandidates);
            o.top = (int) v;
        }
        else if (a == "--start")
        {
            if (auto e = value (o.startSeconds); e.isNotEmpty())
                return e;
            if (o.startSeconds < 0.0)
                return "--start must not be negative";
        }
        else if (a == "--length")
        {
            if (auto e = value (o.lengthSeconds); e.isNotEmpty())
                return e;
            if (o.lengthSeconds <= 0.0)
                return "--length must be more than 0 seconds";
        }
        else if (a.startsWith ("-") && a != "-")
            return "unknown option " + a + " (see --help)";
        else if (o.input.isEmpty())
            o.input = a;
        else
            return "more than one INPUT given";
    }
    if (!help && o.input.isEmpty())
        return "no INPUT given (see --help)";
    return {};
}
} // namespace

juce::String helpText()
{
    return "Usage: mirvane-detect INPUT [--json] [--top N] [--start SECONDS] [--length SECONDS]\n"
           "Listens to a recorded take and proposes its maqam, tonic, root and A4 tuning, with the measured\n"
           "intonation of each step of the best candidate.\n"
           "  --json            one JSON object instead of text\n"
           "  --top N           candidates to show, 1 to 8 (default 3)\n"
           "  --start SECONDS   analyse from this time (default 0)\n"
           "  --length SECONDS  analyse this much (default: to the end)\n"
           "Exit status: 0 done, 2 bad arguments or input (including too little voiced audio to decide).\n";
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    auto badInput = [&err] (const juce::String& message)
    {
        err << "mirvane-detect: " << message << std::endl;
        return exitBadInput;
    };

    Options o;
    bool help = false;
    if (auto e = parse (args, o, help); e.isNotEmpty())
        return badInput (e);
    if (help)
    {
        out << helpText();
        return exitOk;
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (o.input);
    if (file.isDirectory())
        return badInput ("INPUT " + file.getFullPathName() + " is a folder");
    if (!file.existsAsFile())
        return badInput ("INPUT " + file.getFullPathName() + " does not exist");
    if (!file.hasReadAccess())
        return badInput ("INPUT " + file.getFullPathName() + " cannot be read (permissions)");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return badInput ("INPUT " + file.getFullPathName() + " is not an audio file this program reads (" +
                         formats.getWildcardForAllFormats() + ")");
    if (reader->numChannels < 1 || reader->sampleRate < 8000.0 || reader->sampleRate > 192000.0)
        return badInput ("INPUT has " + juce::String (reader->numChannels) + " channels at " +
                         juce::String (reader->sampleRate) +
                         " Hz; needed: at least one channel, 8000 to 192000 Hz");

    const double rate = reader->sampleRate;
    const double fileSeconds = (double) reader->lengthInSamples / rate;
    if (reader->lengthInSamples <= 0)
        return badInput ("INPUT holds no audio");
    if (o.startSeconds >= fileSeconds)
        return badInput ("--start " + juce::String (o.startSeconds) + " s is not inside INPUT (" +
                         juce::String (fileSeconds, 2) + " s long)");
    const auto first = (juce::int64) std::llround (o.startSeconds * rate);
    juce::int64 count = reader->lengthInSamples - first;
    if (o.lengthSeconds > 0.0)
    {
        if (o.startSeconds + o.lengthSeconds > fileSeconds + 0.001)
            return badInput ("--start plus --length reach " +
                             juce::String (o.startSeconds + o.lengthSeconds, 2) +
                             " s, past the end of INPUT (" + juce::String (fileSeconds, 2) + " s long)");
        count = juce::jmin (count, (juce::int64) std::llround (o.lengthSeconds * rate));
    }

    const auto& entries = DetectCatalogue::entries();
    TrackedDetection detection;
    detection.prepare (entries.data(), (int) entries.size(), rate);

    // Streams in chunks, the channels averaged: memory does not grow with the file's length.
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, chunk);
    std::vector<float> mono (chunk);
    for (juce::int64 done = 0; done < count;)
    {
        const int n = (int) juce::jmin<juce::int64> (chunk, count - done);
        if (!reader->read (&buffer, 0, n, first + done, true, true))
            return badInput ("INPUT could not be read past " +
                             juce::String ((double) (first + done) / rate, 2) + " s");
        const float scale = 1.0f / (float) buffer.getNumChannels();
        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                sum += buffer.getSample (ch, i);
            mono[(size_t) i] = sum * scale; // a NaN or absurd value becomes 0 inside the detection
        }
        detection.push (mono.data(), n);
        done += n;
    }
    const auto& result = detection.finish();

    if (result.numCandidates == 0)
    {
        const double need = detection.detector.minStableSeconds;
        if (result.stableSeconds < need)
            return badInput ("not enough voiced audio to decide: " + juce::String (result.stableSeconds, 1) +
                             " s of steady pitch found, at least " + juce::String (need, 0) + " s needed");
        return badInput ("no clear scale in INPUT: its pitches fit no maqam of the catalogue");
    }

    const double analysedSeconds = (double) count / rate;
    if (o.json)
        out << DetectReport::json (result, o.top, analysedSeconds) << std::endl;
    else
        out << DetectReport::text (result, o.top);
    return exitOk;
}
} // namespace DetectCommand
