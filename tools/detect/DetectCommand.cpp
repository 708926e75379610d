/*
 * Runs mirvane-detect end to end. parse reads the arguments into Options, and run then passes the
 * input file and time range to DetectFile::run and prints the result through DetectReport, adding
 * TimelineReport sections when --timeline is given. Any parse or file error becomes one line on
 * err and exit status 2. --help prints helpText and returns 0 before any file is read. The
 * uncertainty threshold comes from a default MaqamDetector, so the warning, the JSON and the help
 * text all use the same value.
 */
#include "DetectCommand.h"
#include "DetectFile.h"
#include "DetectReport.h"
#include "TimelineReport.h"
#include "core/text/NumberText.h"
#include "core/text/Utf8Text.h"

#include "engine/detect/MaqamDetector.h"

#include <cmath>

namespace DetectCommand
{
namespace
{
struct Options
{
    juce::String input;
    bool json = false;
    bool timeline = false;
    int top = 3;
    double startSeconds = 0.0;
    // -1 means analyse to the end; parse stores only values above 0.
    double lengthSeconds = -1.0; // to the end
};

bool parseNumber (const juce::String& text, double& value)
{
    const auto v = NumberText::toDouble (NumberText::trimmed (text.toStdString()));
    // Rejects infinities and NaN as well as text that is not a number, so "--start inf" fails with
    // "needs a number".
    if (!v || !std::isfinite (*v))
        return false;
    value = *v;
    return true;
}

/** Parses args into options; returns an error message, empty on success. */
juce::String parse (const juce::StringArray& args, Options& o, bool& help)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Takes the next argument by advancing i, so the main loop does not read it again; an
        // option left last on the line gets "needs a value".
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
        else if (a == "--timeline")
            o.timeline = true;
        else if (a == "--top")
        {
            double v = 0.0;
            if (auto e = value (v); e.isNotEmpty())
                return e;
            // The floor check rejects fractions, so "--top 2.5" fails even though it lies within 1
            // to Detect::maxCandidates.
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
    // Help waives the missing-input error, so "--help" alone succeeds. An error found earlier on
    // the line has already been returned, so "--top 0 --help" fails.
    if (!help && o.input.isEmpty())
        return "no INPUT given (see --help)";
    return {};
}
} // namespace

juce::String helpText()
{
    return "Usage: mirvane-detect INPUT [--json] [--timeline] [--top N] [--start SECONDS] [--length "
           "SECONDS]\n"
           "Listens to a recorded take and proposes its maqam, tonic, root and A4 tuning, with the measured\n"
           "intonation of each step of the best candidate.\n"
           "  --json            one JSON object instead of text\n"
           "  --timeline        also the take's sections, each in its own maqam: start, end, names, tonic,\n"
           "                    confidence (in the JSON, a \"sections\" array); a take too short for two\n"
           "                    sections of " +
           juce::String ((int) MaqamTimeline{}.minSectionSeconds) +
           " s is one section, the whole take's answer\n"
           "  --top N           candidates to show, 1 to 8 (default 3)\n"
           "  --start SECONDS   analyse from this time (default 0)\n"
           "  --length SECONDS  analyse this much (default: to the end)\n"
           "Reading the text: several names on one line share the same steps. Two confidences run from 0 to\n"
           "1: that the tonic is right, and that the maqam is right (the first line's confidence is both).\n"
           "The measured offsets name each step by its index above the root (quarter tones) and its note; "
           "the\n"
           "number in parentheses counts the analyses of steady pitch (one every 3 ms or so) that fell "
           "nearest\n"
           "the step.\n"
           "A best guess whose tonic's confidence is below " +
           juce::String (MaqamDetector{}.uncertainBelow, 2) +
           " (or that too few pitch classes were sung to name)\n"
           "is marked uncertain: a warning line on stderr, and \"uncertain\": true in the JSON.\n"
           "Exit status: 0 done, 2 bad arguments or input (including too little voiced audio to decide),\n"
           "130 interrupted (Ctrl+C or SIGTERM).\n";
}

int run (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    // Every error path goes through here and returns exitBadInput.
    auto badInput = [&err] (const juce::String& message)
    {
        // Messages quote arguments: control characters are shown escaped.
        err << "mirvane-detect: " << Utf8Text::describe (message.toStdString()) << std::endl;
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

    MaqamTimeline timeline;
    // A relative INPUT is resolved against the working folder. The timeline is filled only when
    // --timeline asks for it.
    const auto outcome = DetectFile::run (juce::File::getCurrentWorkingDirectory().getChildFile (o.input),
                                          o.startSeconds, o.lengthSeconds, o.timeline ? &timeline : nullptr);
    if (outcome.error.isNotEmpty())
        return badInput (outcome.error);
    const auto& result = outcome.result;
    const double analysedSeconds = outcome.analysedSeconds;
    const double minConfidence = MaqamDetector{}.uncertainBelow;
    // The warning goes to err before either output form, so the JSON on out stays a single object.
    if (const auto warning = DetectReport::warning (result, minConfidence); warning.isNotEmpty())
        err << "mirvane-detect: warning: " << warning << std::endl;
    if (o.json)
    {
        auto object = DetectReport::jsonObject (result, o.top, analysedSeconds, minConfidence);
        if (o.timeline)
        {
            object.getDynamicObject()->setProperty ("sections",
                                                    TimelineReport::json (timeline, o.startSeconds));
            // timeline_note is added only when the timeline produced a note.
            if (!timeline.note().empty())
                object.getDynamicObject()->setProperty ("timeline_note", juce::String (timeline.note()));
        }
        out << juce::JSON::toString (object, true) << std::endl;
    }
    else
    {
        out << DetectReport::text (result, o.top);
        if (o.timeline)
            out << TimelineReport::text (timeline, o.startSeconds);
    }
    return exitOk;
}
} // namespace DetectCommand
