#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** What one run of mirvane-render was asked to do, as read from its command line.
    Values are checked against their ranges here; parameter IDs given with --set are checked
    later against the processor's own parameter tree. */
struct RenderOptions
{
    juce::String inputPath;
    juce::String outputPath;

    std::optional<int> maqamIndex; ///< catalogue position
    bool detectMaqam = false;      ///< --maqam auto: detect the maqam, root and tuning from INPUT first
    bool followMaqam = false; ///< --maqam follow: detect the take's timeline, each section with its own maqam
    bool learnIntonation =
        false; ///< with detectMaqam or followMaqam: the measured intonation becomes the offsets
    std::optional<double> minConfidence; ///< with detectMaqam: the confidence below which it refuses
    std::optional<int> rootIndex;        ///< 0 = C .. 11 = B
    std::optional<float> tuningHz;
    std::optional<float> amount;
    std::optional<float> speed;
    std::optional<float> vibrato;
    std::optional<float> natural; ///< --natural P: share of the voice's movement around each note kept, %
    /** --natural-live: the centres as the plug-in estimates them live (causal), not with look-ahead. */
    bool naturalLive = false;
    std::optional<float> mix;
    bool lowLatency = false;

    /** --set ID=VALUE, in the order given; applied after every other parameter option. */
    struct Setting
    {
        juce::String id;
        juce::String value;
    };
    std::vector<Setting> settings;

    juce::String statePath;

    /** --scl FILE: imported as the editor does (exactly its steps and their offsets), after --maqam. */
    juce::String sclPath;
    /** --offset STEP=CENTS, in the order given; applied after --maqam and --scl. */
    struct StepOffset
    {
        int step;
        float cents;
    };
    std::vector<StepOffset> offsets;
    /** --midi-targets FILE: a Standard MIDI File whose notes (and bends) are the targets over time. */
    juce::String midiTargetsPath;
    int blockSize = 512;
    bool keepLatency = false;
    std::optional<int> bitsPerSample;

    juce::String pitchCsvPath;
    juce::String timelineCsvPath; ///< --timeline-csv FILE: with followMaqam, the sections as CSV
    juce::String plotPath;
    juce::String midiOutPath; ///< --midi-out FILE.mid: the sung notes
    int plotWidth = 1600;
    int plotHeight = 800;

    bool quiet = false;
};

/** The outcome of reading a command line: options, or one of the requests that end the run early. */
struct ParsedCommandLine
{
    enum class Action
    {
        render,
        showHelp,
        listMaqamat,
        fail ///< error holds the message
    };

    Action action = Action::render;
    RenderOptions options;
    juce::String error;
};

namespace RenderCommandLine
{
inline constexpr int minBlock = 1;
inline constexpr int maxBlock = 32768;
inline constexpr int minPlotWidth = 320, maxPlotWidth = 8192;
inline constexpr int minPlotHeight = 200, maxPlotHeight = 4096;

/** Reads the arguments that follow the program name. */
ParsedCommandLine parse (const juce::StringArray& args);

/** The --help text: usage, every option with its range, exit codes. */
juce::String helpText();

/** One line per catalogue entry: position, English name, Arabic name, family. */
juce::String maqamList();

/** A number that fills the whole text (no trailing junk) and is finite; nullopt otherwise. */
std::optional<double> parseNumber (const juce::String& text);

/** A root note name: C, C#, Db, ... B (either case); nullopt if it names none. */
std::optional<int> parseRootName (const juce::String& text);
} // namespace RenderCommandLine
