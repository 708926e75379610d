/*
 * Turns the arguments that follow the program name into a ParsedCommandLine: an early request
 * (help or the maqam list), a failure with one message, or filled RenderOptions with the input and
 * output paths. parse first scans for help and list requests, then walks the arguments once more,
 * sorting each into a flag, an option with a value or a positional, and checking every number
 * through parseNumber and the ranged helpers. The first bad argument ends parsing. Rules that join
 * several options are checked only after the whole line is read, so their order on the line never
 * matters. helpText and maqamList build the text printed for the early requests, reading ranges
 * from the header's constants and the catalogue's size.
 */
#include "RenderOptions.h"

#include "AutoMaqam.h"

#include "MaqamLookup.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/text/NumberText.h"

#include <cmath>

// Trims and converts the whole text, then drops non-finite results; NaN has to go here, because
// "NaN < lo || NaN > hi" is false and would pass every range check below.
std::optional<double> RenderCommandLine::parseNumber (const juce::String& text)
{
    const auto v = NumberText::toDouble (NumberText::trimmed (text.toStdString()));
    if (!v || !std::isfinite (*v))
        return std::nullopt;
    return v;
}

// Sharps come from kRootNames, compared after trimming and ignoring case; flats are tried only
// when no sharp matched, so "bb" gives 10, while "Cb", "Fb" and "E#" match neither table and give
// nullopt.
std::optional<int> RenderCommandLine::parseRootName (const juce::String& text)
{
    const auto t = text.trim();
    for (int i = 0; i < 12; ++i)
        if (t.equalsIgnoreCase (kRootNames[i]))
            return i;

    // Flats name the same pitch classes as the sharps above.
    static const char* const flats[12] = {nullptr, "Db",    nullptr, "Eb",    nullptr, nullptr,
                                          "Gb",    nullptr, "Ab",    nullptr, "Bb",    nullptr};
    for (int i = 0; i < 12; ++i)
        if (flats[i] != nullptr && t.equalsIgnoreCase (flats[i]))
            return i;
    return std::nullopt;
}

namespace
{
using Action = ParsedCommandLine::Action;

// Only action and error are set; the options stay at their defaults, since a failed parse is never
// rendered.
ParsedCommandLine failure (const juce::String& message)
{
    ParsedCommandLine result;
    result.action = Action::fail;
    result.error = message;
    return result;
}

/** A percentage or frequency option: a number within [lo, hi]. */
std::optional<float> rangedValue (const juce::String& option, const juce::String& text, double lo, double hi,
                                  juce::String& error)
{
    // Bounds are inclusive: "--tuning 466" passes and "466.5" fails; a value that is not a number
    // fails here with its own message, before the range is looked at.
    const auto v = RenderCommandLine::parseNumber (text);
    if (!v)
    {
        error = option + " needs a number, not \"" + text + "\"";
        return std::nullopt;
    }
    if (*v < lo || *v > hi)
    {
        error = option + " " + text + " is out of range (" + juce::String (NumberText::shortest (lo)) +
                " to " + juce::String (NumberText::shortest (hi)) + ")";
        return std::nullopt;
    }
    // The narrowing to float comes only after the check, so the bounds are tested at full double
    // precision.
    return (float) *v;
}

// Whole means equal to its own floor, so "12.0" is read as 12 while "12.5" and "abc" both get the
// "needs a whole number" message.
std::optional<int> rangedInt (const juce::String& option, const juce::String& text, int lo, int hi,
                              juce::String& error)
{
    const auto v = RenderCommandLine::parseNumber (text);
    if (!v || *v != std::floor (*v))
    {
        error = option + " needs a whole number, not \"" + text + "\"";
        return std::nullopt;
    }
    // The double is compared with the bounds before the cast to int, so a text such as "1e12" is
    // reported as out of range instead of overflowing the cast.
    if (*v < lo || *v > hi)
    {
        error =
            option + " " + text + " is out of range (" + juce::String (lo) + " to " + juce::String (hi) + ")";
        return std::nullopt;
    }
    return (int) *v;
}

// Suggestions from MaqamLookup::nearestNames are added only when there are any; the pointer to
// --list-maqamat, with the catalogue's size, is always added.
juce::String unknownMaqamMessage (const juce::String& text)
{
    juce::String message = "unknown maqam \"" + text + "\"";
    const auto near = MaqamLookup::nearestNames (text);
    if (!near.isEmpty())
        message << "; did you mean " << near.joinIntoString (", ") << "?";
    message << " (--list-maqamat shows all " << (int) kMaqamat.size() << ")";
    return message;
}
} // namespace

// Every option overwrites its field, so the last occurrence of a single-valued option wins; --set
// and --offset append instead, keeping their order.
ParsedCommandLine RenderCommandLine::parse (const juce::StringArray& args)
{
    ParsedCommandLine result;
    auto& o = result.options;
    juce::StringArray positional;
    bool optionsEnded = false;
    // Set by both auto and a named maqam but not by follow, so "--maqam follow" given twice is
    // accepted, while follow with any other --maqam is refused after the loop whatever their
    // order.
    bool otherMaqam = false; // a --maqam other than follow

    // A request for help wins wherever it stands, even after a mistake.
    for (const auto& arg : args)
    {
        // The scan stops at "--", so a "--help" after it is left for the second pass, which takes
        // it as a file name.
        if (arg == "--")
            break;
        // Returning before any checking means "--bogus --help" shows help instead of reporting the
        // unknown option.
        if (arg == "-h" || arg == "--help")
        {
            result.action = Action::showHelp;
            return result;
        }
        if (arg == "--list-maqamat")
        {
            result.action = Action::listMaqamat;
            return result;
        }
    }

    for (int i = 0; i < args.size(); ++i)
    {
        juce::String arg = args[i];

        // Anything after "--", anything not starting with "-", and a lone "-" count as
        // positionals.
        if (optionsEnded || !arg.startsWith ("-") || arg == "-")
        {
            positional.add (arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        // Flags.
        if (arg == "-q" || arg == "--quiet")
        {
            o.quiet = true;
            continue;
        }
        if (arg == "--low-latency")
        {
            o.lowLatency = true;
            continue;
        }
        if (arg == "--keep-latency")
        {
            o.keepLatency = true;
            continue;
        }
        if (arg == "--natural-live")
        {
            o.naturalLive = true;
            continue;
        }
        if (arg == "--learn-intonation")
        {
            o.learnIntonation = true;
            continue;
        }

        // Options with a value: "--name VALUE" or "--name=VALUE".
        juce::String name = arg, value;
        bool hasValue = false;
        // Only long options are split, and at the first '=', so "--set=mix=50" gives name "--set"
        // and value "mix=50", while "-q=1" stays whole and is reported as an unknown option.
        if (arg.startsWith ("--") && arg.containsChar ('='))
        {
            name = arg.upToFirstOccurrenceOf ("=", false, false);
            value = arg.fromFirstOccurrenceOf ("=", false, false);
            hasValue = true;
        }

        static const juce::StringArray valued{
            "--maqam",        "--root",         "--tuning",  "--amount", "--speed",     "--vibrato",
            "--mix",          "--set",          "--state",   "--block",  "--pitch-csv", "--plot",
            "--plot-size",    "--bits",         "--scl",     "--offset", "--natural",   "--min-confidence",
            "--timeline-csv", "--midi-targets", "--midi-out"};
        // A flag written with '=' ("--quiet=1") arrives here as name "--quiet" and gets the "takes
        // no value" message instead of "unknown option".
        if (!valued.contains (name))
        {
            if (name == "--quiet" || name == "--low-latency" || name == "--keep-latency" ||
                name == "--learn-intonation" || name == "--natural-live")
                return failure (name + " takes no value");
            return failure ("unknown option " + name + " (see --help)");
        }
        if (!hasValue)
        {
            // A valued option as the last argument has nothing to take.
            if (i + 1 >= args.size())
                return failure (name + " needs a value");
            // The next argument is taken whatever it looks like, so "--pitch-csv --quiet" writes
            // to a file named "--quiet" and leaves quiet unset, and a negative number can be given
            // as a separate argument.
            value = args[++i];
        }

        juce::String error;
        // "follow" and "auto" are matched, after trimming and ignoring case, before the catalogue
        // lookup, so neither word can be read as a maqam name.
        if (name == "--maqam" && value.trim().equalsIgnoreCase ("follow"))
            o.followMaqam = true;
        else if (name == "--maqam" && value.trim().equalsIgnoreCase ("auto"))
        {
            // Clearing the index lets a later auto override an earlier named maqam; a later named
            // maqam in turn sets detectMaqam back to false.
            o.detectMaqam = true;
            o.maqamIndex.reset();
            otherMaqam = true;
        }
        else if (name == "--maqam")
        {
            o.detectMaqam = false;
            otherMaqam = true;
            // MaqamLookup::find takes the text as given, which per the help text may be an English
            // or Arabic name or a catalogue position.
            const auto index = MaqamLookup::find (value);
            if (!index)
                return failure (unknownMaqamMessage (value));
            o.maqamIndex = *index;
        }
        else if (name == "--root")
        {
            const auto root = parseRootName (value);
            if (!root)
                return failure ("--root \"" + value + "\" is not a note name (C, C#, D, ... B)");
            o.rootIndex = *root;
        }
        else if (name == "--tuning")
        {
            // On failure the field is left holding nullopt, which does no harm because the failure
            // is returned at once.
            if (!(o.tuningHz = rangedValue (name, value, 415.0, 466.0, error)))
                return failure (error);
        }
        else if (name == "--amount")
        {
            if (!(o.amount = rangedValue (name, value, 0.0, 100.0, error)))
                return failure (error);
        }
        else if (name == "--speed")
        {
            if (!(o.speed = rangedValue (name, value, 0.0, 100.0, error)))
                return failure (error);
        }
        else if (name == "--vibrato")
        {
            if (!(o.vibrato = rangedValue (name, value, 0.0, 100.0, error)))
                return failure (error);
        }
        else if (name == "--natural")
        {
            if (!(o.natural = rangedValue (name, value, 0.0, 100.0, error)))
                return failure (error);
        }
        else if (name == "--mix")
        {
            if (!(o.mix = rangedValue (name, value, 0.0, 100.0, error)))
                return failure (error);
        }
        else if (name == "--set")
        {
            // The ID must be non-empty, but the value may be empty ("mix=" is accepted here); the
            // split is at the first '=', so "a=b=c" gives ID "a" and value "b=c", both trimmed.
            // IDs and values are checked later against the processor's parameters.
            if (!value.containsChar ('=') || value.startsWithChar ('='))
                return failure ("--set needs ID=VALUE, not \"" + value + "\"");
            o.settings.push_back ({value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                   value.fromFirstOccurrenceOf ("=", false, false).trim()});
        }
        else if (name == "--min-confidence")
        {
            if (!(o.minConfidence = rangedValue (name, value, 0.0, 1.0, error)))
                return failure (error);
        }
        else if (name == "--state")
            o.statePath = value;
        else if (name == "--scl")
            o.sclPath = value;
        else if (name == "--midi-targets")
            o.midiTargetsPath = value;
        else if (name == "--offset")
        {
            // Both halves are split before the '=' check; without a '=' the step half is the whole
            // text and the cents half is empty, and the failure below is returned before either is
            // used.
            const auto stepText = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto centsText = value.fromFirstOccurrenceOf ("=", false, false).trim();
            if (!value.containsChar ('=') || stepText.isEmpty() || centsText.isEmpty())
                return failure ("--offset needs STEP=CENTS, not \"" + value + "\"");
            // Example: "3=-12.5" gives step 3 and -12.5 cents; "24=0" and "3=60" fail on their
            // ranges, each naming which half was wrong.
            const auto step = rangedInt ("--offset step", stepText, 0, 23, error);
            if (!step)
                return failure (error);
            const auto cents = rangedValue ("--offset cents", centsText, -50.0, 50.0, error);
            if (!cents)
                return failure (error);
            o.offsets.push_back ({*step, *cents});
        }
        else if (name == "--block")
        {
            // minBlock and maxBlock come from the header (1 to 32768), the same constants helpText
            // prints.
            const auto block = rangedInt (name, value, minBlock, maxBlock, error);
            if (!block)
                return failure (error);
            o.blockSize = *block;
        }
        else if (name == "--bits")
        {
            // Range first, then membership: "12" passes 8 to 32 but is not one of the four depths,
            // and both failures share one message.
            const auto bits = rangedInt (name, value, 8, 32, error);
            if (!bits || (*bits != 8 && *bits != 16 && *bits != 24 && *bits != 32))
                return failure ("--bits must be 8, 16, 24 or 32");
            o.bitsPerSample = *bits;
        }
        else if (name == "--pitch-csv")
            o.pitchCsvPath = value;
        else if (name == "--timeline-csv")
            o.timelineCsvPath = value;
        else if (name == "--plot")
            o.plotPath = value;
        else if (name == "--midi-out")
            o.midiOutPath = value;
        else if (name == "--plot-size")
        {
            // The split ignores case, so "1600X800" is read as width 1600 and height 800; without
            // any 'x' the halves are never used, because the check below fails first.
            const auto w = value.upToFirstOccurrenceOf ("x", false, true);
            const auto h = value.fromFirstOccurrenceOf ("x", false, true);
            if (!value.containsIgnoreCase ("x"))
                return failure ("--plot-size needs WIDTHxHEIGHT, not \"" + value + "\"");
            const auto width = rangedInt ("--plot-size width", w, minPlotWidth, maxPlotWidth, error);
            if (!width)
                return failure (error);
            const auto height = rangedInt ("--plot-size height", h, minPlotHeight, maxPlotHeight, error);
            if (!height)
                return failure (error);
            o.plotWidth = *width;
            o.plotHeight = *height;
        }
    }

    // Exactly two positionals are needed; the message says whether there were too few or too many.
    if (positional.size() != 2)
        return failure (positional.size() < 2 ? "needs INPUT and OUTPUT (see --help)"
                                              : "too many arguments: expected INPUT and OUTPUT only");
    // These checks run only after the loop, so "--root E --maqam follow" is refused just as the
    // reverse order is.
    if (o.followMaqam)
    {
        // Each section sets its own steps, root and tuning: any other source of them would be overruled.
        if (otherMaqam)
            return failure ("--maqam follow cannot be combined with another --maqam");
        if (o.sclPath.isNotEmpty())
            return failure ("--maqam follow cannot be combined with --scl (each section sets its own steps)");
        if (o.statePath.isNotEmpty())
            return failure (
                "--maqam follow cannot be combined with --state (each section sets its own steps)");
        // root and tuning are optionals, so even values equal to the defaults ("--root E",
        // "--tuning 440") are refused here.
        if (o.rootIndex || o.tuningHz)
            return failure (
                "--maqam follow sets each section's root and tuning: leave out --root and --tuning");
    }
    else if (o.timelineCsvPath.isNotEmpty())
        return failure ("--timeline-csv needs --maqam follow (it writes the sections followed)");
    // Detection is asked for by either auto or follow; without one of them there is no measured
    // intonation to apply.
    if (o.learnIntonation && !o.detectMaqam && !o.followMaqam)
        return failure (
            "--learn-intonation needs --maqam auto or follow (it applies what the detection measured)");
    // minConfidence being set at all, whatever its value, is what triggers this rule.
    if (o.minConfidence && !o.detectMaqam && !o.followMaqam)
        return failure (
            "--min-confidence needs --maqam auto or follow (it is the bar the detection must pass)");
    // Taken only after every cross-option check has passed, so a failed parse never carries paths.
    o.inputPath = positional[0];
    o.outputPath = positional[1];
    return result;
}

// The catalogue's top position, the default confidence (two decimals) and the block and plot
// limits are written in from their sources, so the text cannot drift from what parse enforces.
juce::String RenderCommandLine::helpText()
{
    juce::String t;
    t << "Usage: mirvane-render [options] INPUT OUTPUT\n"
      << "\n"
      << "Runs Mirvane's pitch correction over a recorded take, block by block as a host would, and\n"
      << "writes the corrected audio. INPUT and OUTPUT are WAV, AIFF, FLAC or Ogg Vorbis files (the\n"
      << "format follows OUTPUT's extension), mono or stereo; OUTPUT gets INPUT's rate, channel count\n"
      << "and bit depth. OUTPUT is written to a temporary file beside it and only replaced on success.\n"
      << "\n"
      << "Scale:\n"
      << "  --maqam NAME|INDEX   English or Arabic name, or catalogue position 0-"
      << (int) kMaqamat.size() - 1 << ";\n"
      << "                       switches exactly its steps on (s0..s23), as the editor does;\n"
      << "                       a new instance has Sikah's steps on;\n"
      << "                       auto: detect the maqam, root and tuning from INPUT first (and say\n"
      << "                       what was chosen unless -q); --root and --tuning still win\n"
      << "                       follow: detect the take's timeline and correct each section with its\n"
      << "                       own maqam, root and tuning, changing at the rests between them (prints\n"
      << "                       the sections unless -q); not with another --maqam, --scl, --state,\n"
      << "                       --root or --tuning\n"
      << "  --timeline-csv FILE  with --maqam follow: write the sections as CSV (start_s, end_s, maqam,\n"
      << "                       name_en, tonic_hz, tonic_name, root, tuning_hz, confidence, uncertain)\n"
      << "  --min-confidence X   with --maqam auto or follow: refuse (exit 2) when the detected tonic's "
         "confidence is\n"
      << "                       below X, 0 to 1; default "
      << juce::String (AutoMaqam::defaultMinConfidence(), 2) << " (a take too short or too plain to\n"
      << "                       name a maqam is refused whatever X is)\n"
      << "  --learn-intonation   with --maqam auto or follow: also set each sung step's offset to the "
         "singer's\n"
      << "                       measured intonation (a later --offset still wins)\n"
      << "  --root NOTE          root note: C, C#, D, D#, E, F, F#, G, G#, A, A#, B (flats too); default E\n"
      << "  --tuning HZ          A4 reference, 415 to 466 Hz; default 440\n"
      << "  --list-maqamat       list the catalogue and exit\n"
      << "  --scl FILE           a Scala scale file (.scl): switches exactly its steps on and sets their\n"
      << "                       offsets, as the editor's \"Load .scl file\" does; 1/1 is the root\n"
      << "  --offset STEP=CENTS  one step's offset, STEP 0-23, CENTS -50 to 50 (0.1-cent resolution);\n"
      << "                       repeatable, applied after --maqam and --scl\n"
      << "  --midi-targets FILE  a Standard MIDI File: its held notes (with their channel's pitch bend,\n"
      << "                       +-2 semitones or as RPN 0 sets it) are the only targets while held,\n"
      << "                       the scale otherwise, as MIDI Targets does live\n"
      << "\n"
      << "Correction:\n"
      << "  --amount P           correction amount, 0 to 100 %; default 100\n"
      << "  --speed P            retune speed, 0 (slow, 400 ms) to 100 (instant); default 90 (4 ms)\n"
      << "  --vibrato P          added vibrato depth, 0 to 100 (100 = 50 cents); default 0\n"
      << "  --natural P          share of the voice's own movement around each note's centre that is kept\n"
      << "                       (vibrato, ornaments, inflections) while the centre is corrected, 0 to\n"
      << "                       100 %; default 0 (every instant corrected onto its step). Above 0 the\n"
      << "                       whole take is tracked first and each note's centre found over the whole\n"
      << "                       note (look-ahead), so the movement is kept from each onset on; OUTPUT\n"
      << "                       stays aligned with INPUT\n"
      << "  --natural-live       with Natural above 0: estimate the centres as the plug-in does live (over\n"
      << "                       the cycle just heard; each onset corrected before it is let through)\n"
      << "  --mix P              share of the corrected signal, 0 to 100 %; default 100\n"
      << "  --low-latency        low-latency mode (about 9 ms instead of 19 ms of delay)\n"
      << "  --set ID=VALUE       any parameter by its ID, in its own units: maqam, root, amount, speed,\n"
      << "                       mix, tuning, roothf, lowlat, vibrato, formant, natural, miditargets,\n"
      << "                       s0..s23, b0..b23\n"
      << "                       (switches take 0/1, on/off, true/false; root 0-11 or a note name;\n"
      << "                       maqam 0-55 or a name, without switching steps; formant -12 to 12;\n"
      << "                       the rest as above); repeatable, applied last\n"
      << "  --state FILE         start from a saved-state file (as \"Save current state...\" writes it);\n"
      << "                       the options above are applied on top of it\n"
      << "\n"
      << "Rendering:\n"
      << "  --block N            block size, " << minBlock << " to " << maxBlock << " samples; default 512\n"
      << "  --keep-latency       keep the processor's delay: OUTPUT starts with it and is that much\n"
      << "                       longer (by default OUTPUT is aligned with INPUT and as long)\n"
      << "  --bits N             output bit depth, 8, 16, 24 or 32 (as the format allows); default INPUT's\n"
      << "\n"
      << "Analysis:\n"
      << "  --pitch-csv FILE     one row per block: time_s (end of the block), voiced, detected_hz,\n"
      << "                       target_hz, cents, note (the processor's readouts of the input; note is\n"
      << "                       the target's name with its octave, E-4 for E half-flat 4)\n"
      << "  --plot FILE.png      input and output pitch over time on the scale's step grid (a quarter-tone\n"
      << "                       step is named after the natural it lowers or raises: E-4 is E4 - 50 cents,\n"
      << "                       F+4 is F4 + 50 cents; a step with an offset is drawn at its offset pitch\n"
      << "                       and labelled with it); the file name must end in .png\n"
      << "  --plot-size WxH      plot size in pixels, " << minPlotWidth << "x" << minPlotHeight << " to "
      << maxPlotWidth << "x" << maxPlotHeight << "; default 1600x800\n"
      << "  --midi-out FILE.mid  the sung notes as a Standard MIDI File (type 1, one track, tempo 120,\n"
      << "                       960 ticks per quarter), as the plug-in's MIDI output sends them: a key\n"
      << "                       and a pitch bend (range +-2 semitones, stated with RPN 0) per note;\n"
      << "                       aligned with OUTPUT (and its delay, with --keep-latency)\n"
      << "\n"
      << "  -q, --quiet          no progress bar (it is shown only when stderr is a terminal) and no\n"
      << "                       summary line on success\n"
      << "  -h, --help           this text\n"
      << "\n"
      << "Exit status: 0 done, 1 failed while rendering or writing, 2 bad arguments or input,\n"
      << "130 interrupted. On any failure OUTPUT is left as it was.\n";
    return t;
}

// Positions are padded to two characters and English names to 28; names are stored as UTF-8, which
// the Arabic names need, and a longer name is not cut.
juce::String RenderCommandLine::maqamList()
{
    juce::String t;
    for (int i = 0; i < (int) kMaqamat.size(); ++i)
    {
        const auto& m = kMaqamat[(size_t) i];
        t << juce::String (i).paddedLeft (' ', 2) << "  "
          << juce::String::fromUTF8 (m.nameEn).paddedRight (' ', 28) << juce::String::fromUTF8 (m.nameAr)
          << "  (" << juce::String::fromUTF8 (m.familyEn) << ")\n";
    }
    return t;
}
