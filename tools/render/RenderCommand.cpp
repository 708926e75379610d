/*
 * Runs one command-line render, from argument parsing to finished files. run checks every input
 * and output path before anything is created, configures a TuneProcessor through ProcessorSetup,
 * and may run a look-ahead tracking pass first. It then streams the input through renderStream
 * while a CommandObserver feeds the pitch report, steps the maqam switcher and draws progress.
 * Each output is written to a hidden temporary file beside its target through PendingFile. Only
 * after all of them are flushed without error are they moved over their targets, so any earlier
 * failure or interrupt leaves existing files as they were.
 */
#include "RenderCommand.h"
#include "AutoMaqam.h"
#include "FollowMaqam.h"
#include "LookAheadPass.h"
#include "MidiTargetsFile.h"

#include "PitchPlot.h"
#include "PitchReport.h"
#include "ProcessorSetup.h"
#include "RenderOptions.h"
#include "RenderSummary.h"
#include "Renderer.h"
#include "SungNotesFile.h"
#include "TimelineReport.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/io/AudioInput.h"
#include "core/text/NumberText.h"
#include "core/text/Utf8Text.h"

#include <filesystem>

namespace
{
using namespace RenderCommand;

/** True when both paths name one file: the same path once resolved, or (both existing) the same
    file through a link. */
bool sameFile (const juce::File& a, const juce::File& b)
{
    namespace fs = std::filesystem;
    // equivalent compares the files the two paths refer to, which catches links, but it needs
    // files that exist; otherwise the path comparison below decides.
    std::error_code ec;
    const fs::path pa (a.getFullPathName().toStdString()), pb (b.getFullPathName().toStdString());
    if (fs::equivalent (pa, pb, ec) && !ec)
        return true;
    // weakly_canonical resolves the existing leading part of each path and normalises the rest, so
    // a not-yet-created out.wav and sub/../out.wav compare equal.
    ec.clear();
    const auto ca = fs::weakly_canonical (pa, ec);
    // If canonicalising fails, juce::File's own comparison of the full paths decides.
    if (ec)
        return a == b;
    const auto cb = fs::weakly_canonical (pb, ec);
    if (ec)
        return a == b;
    return ca == cb;
}

/** A file the run will create: its folder must exist and it must not be a folder itself. */
juce::String checkWritableTarget (const juce::String& what, const juce::File& f)
{
    // An empty result means the target can be created; otherwise the message names the option that
    // asked for it.
    if (f.isDirectory())
        return what + " " + f.getFullPathName() + " is a folder";
    if (!f.getParentDirectory().isDirectory())
        return what + " folder " + f.getParentDirectory().getFullPathName() + " does not exist";
    return {};
}

// Returns the depth to write, or 0 with error set when the user insisted on a depth the format
// lacks. A format that lists no depths gets the wanted value as is. For example, with depths 16
// and 24 and no insisting, wanting 20 gives 24, and wanting 32 also gives 24, the last entry.
int chooseBitDepth (juce::AudioFormat& format, int wanted, bool insist, juce::String& error)
{
    const auto depths = format.getPossibleBitDepths();
    if (depths.isEmpty() || depths.contains (wanted))
        return wanted;
    if (insist)
    {
        juce::StringArray list;
        for (int d : depths)
            list.add (juce::String (d));
        error = format.getFormatName() + " is written with " + list.joinIntoString (", ") + " bits, not " +
                juce::String (wanted);
        return 0;
    }
    // The smallest depth that loses nothing, else the deepest there is.
    for (int d : depths)
        if (d >= wanted)
            return d;
    return depths.getLast();
}

// Returns an index into the format's quality options: the first whose text mentions default, else
// an exact "192 kbps" entry, else the middle one. Five unmatched options give index 2; no options
// give 0.
int chooseQuality (juce::AudioFormat& format)
{
    const auto options = format.getQualityOptions();
    for (int i = 0; i < options.size(); ++i)
        if (options[i].containsIgnoreCase ("default"))
            return i;
    if (const int i = options.indexOf ("192 kbps"); i >= 0)
        return i;
    return options.size() / 2;
}

// Built from the parameters as they stand after setup, so it shows what was actually rendered.
juce::String plotTitle (TuneProcessor& processor, const juce::File& input)
{
    const int root = (int) processor.apvts.getRawParameterValue (TuneParameters::root)->load();
    const float tuning = processor.apvts.getRawParameterValue (TuneParameters::tuning)->load();

    // The maqam named as the summary line and the editor name it.
    juce::String t;
    // The root is clamped to 0..11 before indexing kRootNames, and the tuning is shown to one
    // decimal.
    t << input.getFileName() << "  |  " << RenderSummary::maqamName (processor) << " on "
      << kRootNames[juce::jlimit (0, 11, root)] << ", A4 = " << juce::String (NumberText::fixed (tuning, 1))
      << " Hz" << (StepOffsets::allZero (processor.stepOffsets.load()) ? "" : ", with step offsets");
    return t;
}

/** Forwards to the pitch report, draws the progress bar and watches for an interrupt. */
class CommandObserver : public RenderObserver
{
public:
    // report and switcher may be null; each callback then skips that part of its work.
    CommandObserver (PitchReport* r, const Environment& e, bool progress, FollowMaqam::Switcher* s)
        : report (r)
        , env (e)
        , showProgress (progress)
        , switcher (s)
    {
    }

    // The switcher is given the block's starting input sample before the report sees the block;
    // blockStart then advances by the block's full sample count.
    void inputBlock (const juce::AudioBuffer<float>& block, int n) override
    {
        if (switcher != nullptr)
            switcher->beforeBlock (blockStart);
        blockStart += block.getNumSamples();
        if (report != nullptr)
            report->inputBlock (block, n);
    }
    void blockProcessed (const TuneProcessor& p, long long soFar) override
    {
        if (report != nullptr)
            report->blockProcessed (p, soFar);
    }
    void outputWritten (const float* const* ch, int numChannels, int n) override
    {
        if (report != nullptr)
            report->outputWritten (ch, numChannels, n);
    }
    // The bar is redrawn only when the whole percentage changes, overwriting the line with a
    // carriage return. For example, fraction 0.375 gives 37%, and 37 * 40 / 100 = 14 of the 40
    // cells filled. It returns false, stopping the render, once the interrupt flag reads true.
    bool keepGoing (double fraction) override
    {
        if (showProgress)
        {
            const int percent = (int) (fraction * 100.0);
            if (percent != lastPercent)
            {
                const int filled = percent * barWidth / 100;
                env.err << "\r[" << std::string ((size_t) filled, '#')
                        << std::string ((size_t) (barWidth - filled), '.') << "] " << percent << "%"
                        << std::flush;
                lastPercent = percent;
            }
        }
        return env.interrupt == nullptr || !env.interrupt->load();
    }
    // Ends the bar with a newline only if one was drawn, so later messages start on their own
    // line.
    void finish()
    {
        if (showProgress && lastPercent >= 0)
            env.err << "\n" << std::flush;
    }

private:
    static constexpr int barWidth = 40;
    PitchReport* report;
    const Environment& env;
    bool showProgress;
    FollowMaqam::Switcher* switcher;
    long long blockStart = 0; // the input sample the next block starts at
    // Starts at -1 so the first call draws the bar, even at 0%.
    int lastPercent = -1;
};

/** A file written under a temporary name beside its target and moved into place by commit(). */
struct PendingFile
{
    // The hidden temporary file is created beside the target, so the final move stays within one
    // folder.
    explicit PendingFile (const juce::File& target)
        : temp (target, juce::TemporaryFile::useHiddenFile)
    {
    }

    // False when the temporary file cannot be created or opened for writing.
    bool open()
    {
        stream = temp.getFile().createOutputStream();
        return stream != nullptr && stream->openedOk();
    }

    juce::TemporaryFile temp;
    // Owns the stream until an audio writer takes it over, or until it is reset to close the file.
    std::unique_ptr<juce::FileOutputStream> stream;
};
} // namespace

int RenderCommand::run (const juce::StringArray& args, const Environment& env)
{
    // Writes a prefixed message to the error stream and returns the given status, so each failure
    // path is a single return.
    auto complain = [&env] (const juce::String& message, int status)
    {
        // Messages quote arguments and file contents: control characters are shown escaped.
        env.err << "mirvane-render: " << Utf8Text::describe (message.toStdString()) << std::endl;
        return status;
    };
    auto badInput = [&] (const juce::String& message) { return complain (message, exitBadInput); };

    // Help and the maqam list go to the output stream and return without opening any file.
    const auto parsed = RenderCommandLine::parse (args);
    switch (parsed.action)
    {
        case ParsedCommandLine::Action::showHelp:
            env.out << RenderCommandLine::helpText();
            return exitOk;
        case ParsedCommandLine::Action::listMaqamat:
            env.out << RenderCommandLine::maqamList();
            return exitOk;
        case ParsedCommandLine::Action::fail:
            return badInput (parsed.error);
        case ParsedCommandLine::Action::render:
            break;
    }
    auto options = parsed.options;

    // Files.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Relative paths resolve against the working directory.
    const auto inputFile = cwd.getChildFile (options.inputPath);
    const auto outputFile = cwd.getChildFile (options.outputPath);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // A null reader means INPUT could not be opened as audio; input.error then says why.
    auto input = AudioInput::open (formats, inputFile);
    if (input.reader == nullptr)
        return badInput (input.error);
    auto& reader = input.reader;

    struct Target
    {
        juce::String what;
        juce::File file;
    };
    // OUTPUT comes first, and later code relies on it: pending[0] is the audio file.
    std::vector<Target> targets{{"OUTPUT", outputFile}};
    if (options.pitchCsvPath.isNotEmpty())
        targets.push_back ({"--pitch-csv", cwd.getChildFile (options.pitchCsvPath)});
    if (options.timelineCsvPath.isNotEmpty())
        targets.push_back ({"--timeline-csv", cwd.getChildFile (options.timelineCsvPath)});
    if (options.plotPath.isNotEmpty())
        targets.push_back ({"--plot", cwd.getChildFile (options.plotPath)});
    if (options.midiOutPath.isNotEmpty())
        targets.push_back ({"--midi-out", cwd.getChildFile (options.midiOutPath)});
    // Every target is checked before anything is written: it must differ from INPUT, have an
    // existing folder, and differ from each earlier target. A --plot naming OUTPUT's file is
    // reported as the same file as OUTPUT.
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (sameFile (targets[i].file, inputFile))
            return badInput (targets[i].what + " is the same file as INPUT; choose another name");
        if (auto problem = checkWritableTarget (targets[i].what, targets[i].file); problem.isNotEmpty())
            return badInput (problem);
        for (size_t j = 0; j < i; ++j)
            if (sameFile (targets[i].file, targets[j].file))
                return badInput (targets[i].what + " is the same file as " + targets[j].what);
    }
    // The plot is always PNG: a file named otherwise would hold PNG data under a wrong name.
    if (options.plotPath.isNotEmpty() && !cwd.getChildFile (options.plotPath).hasFileExtension ("png"))
        return badInput ("--plot writes a PNG image: its file name must end in .png");
    // A missing state file is reported here, before the input is analysed or any file is created.
    if (options.statePath.isNotEmpty() && !cwd.getChildFile (options.statePath).existsAsFile())
        return badInput ("state file " + cwd.getChildFile (options.statePath).getFullPathName() +
                         " does not exist");

    // Formats.
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return badInput ("INPUT has " + juce::String (reader->numChannels) +
                         " channels; only mono and stereo files can be rendered");

    // The extension alone selects the writer, and it must handle both mono and stereo, since INPUT
    // may be either.
    auto* outputFormat = formats.findFormatForFileExtension (outputFile.getFileExtension());
    if (outputFile.getFileExtension().isEmpty() || outputFormat == nullptr || !outputFormat->canDoMono() ||
        !outputFormat->canDoStereo())
        return badInput ("OUTPUT's extension \"" + outputFile.getFileExtension() +
                         "\" names no format this program writes (.wav, .aiff, .flac, .ogg)");
    juce::String error;
    // Without bitsPerSample the input's own depth is wanted but may be adjusted; with it, the
    // depth must be available exactly, or chooseBitDepth returns 0.
    const int bits =
        chooseBitDepth (*outputFormat, options.bitsPerSample.value_or ((int) reader->bitsPerSample),
                        options.bitsPerSample.has_value(), error);
    if (bits == 0)
        return badInput (error);

    MidiTargetsFile::Result midiTargets;
    if (options.midiTargetsPath.isNotEmpty())
    {
        const auto file = cwd.getChildFile (options.midiTargetsPath);
        // The targets file is read with the input's sample rate; any error stops the run as bad
        // input.
        midiTargets = MidiTargetsFile::read (file, reader->sampleRate);
        if (midiTargets.error.isNotEmpty())
            return badInput ("--midi-targets " + file.getFullPathName() + " " + midiTargets.error);
    }

    // Detection and following both analyse INPUT before the processor exists; their errors count
    // as bad input.
    if (options.detectMaqam)
    {
        const auto choice = AutoMaqam::apply (options, inputFile);
        if (choice.error.isNotEmpty())
            return badInput (choice.error);
        if (!options.quiet)
            env.err << "mirvane-render: " << choice.description << std::endl;
    }
    FollowMaqam::Plan followPlan;
    if (options.followMaqam)
    {
        followPlan = FollowMaqam::prepare (options, inputFile);
        if (followPlan.error.isNotEmpty())
            return badInput (followPlan.error);
        if (!options.quiet)
            env.err << "mirvane-render: following the take's maqamat. " << followPlan.text << std::flush;
    }

    // The processor, set up as a host would before playing.
    TuneProcessor processor;
    // A bad --set, state file or Scala file ends the run here with status 2, before any file is
    // created.
    if (auto r = ProcessorSetup::apply (processor, options); r.failed())
        return badInput (r.getErrorMessage());

    // Natural with look-ahead: the whole take is tracked first and each note's centre found over the whole
    // note, so that the engine keeps the movement from each onset on (see LookAheadPass).
    const bool natural = processor.apvts.getRawParameterValue (TuneParameters::natural)->load() > 0.0f;
    if (options.naturalLive && !natural)
        return badInput (
            "--natural-live needs Natural above 0 (--natural P, --set natural=P or a state with it)");
    LookAheadPass::Outcome lookAhead;
    if (natural && !options.naturalLive)
    {
        const bool lowLatency =
            processor.apvts.getRawParameterValue (TuneParameters::lowLatency)->load() > 0.5f;
        // The pass reads INPUT once more with the same low-latency setting as the render, and
        // honours the interrupt flag before any file exists.
        lookAhead = LookAheadPass::run (inputFile, lowLatency, env.interrupt);
        if (lookAhead.interrupted)
            return complain ("interrupted; OUTPUT left as it was", exitInterrupted);
        if (lookAhead.error.isNotEmpty())
            return badInput (lookAhead.error);
        // The processor keeps only a pointer to the centres, so lookAhead must outlive the render;
        // the pointer is cleared again after renderStream returns.
        processor.setCentreSource (&lookAhead.centres);
        if (!options.quiet)
            env.err << "mirvane-render: natural with look-ahead: " << lookAhead.centres.notes().size()
                    << " notes, each centred over the whole note" << std::endl;
    }

    // Everything is written under temporary names first.
    if (env.writingStarts != nullptr)
        env.writingStarts();
    // Temporaries are created in target order, so pending[i] belongs to targets[i].
    std::vector<std::unique_ptr<PendingFile>> pending;
    for (const auto& t : targets)
    {
        pending.push_back (std::make_unique<PendingFile> (t.file));
        if (!pending.back()->open())
            return badInput ("cannot write in " + t.file.getParentDirectory().getFullPathName());
    }
    auto& audioFile = *pending[0];
    // Each file beside OUTPUT by the option that asked for it.
    const auto pendingFor = [&] (const char* what) -> PendingFile*
    {
        // Matches by option name; returns null when that option was not given.
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].what == what)
                return pending[i].get();
        return nullptr;
    };
    PendingFile* csvFile = pendingFor ("--pitch-csv");
    PendingFile* timelineFile = pendingFor ("--timeline-csv");
    PendingFile* plotFile = pendingFor ("--plot");
    PendingFile* midiFile = pendingFor ("--midi-out");
    // Sung notes are collected only when a MIDI file was asked for.
    SungNotesFile sungNotes;
    if (midiFile != nullptr)
        processor.setSungNoteListener (&sungNotes);

    std::unique_ptr<juce::AudioFormatWriter> writer (
        outputFormat->createWriterFor (audioFile.stream.get(), reader->sampleRate, reader->numChannels, bits,
                                       {}, chooseQuality (*outputFormat)));
    // If no writer is made, the stream still belongs to audioFile and closes with it.
    if (writer == nullptr)
        return badInput (outputFormat->getFormatName() + " cannot be written with " +
                         juce::String (reader->numChannels) + " channels, " + juce::String (bits) +
                         " bits at " + juce::String (NumberText::shortest (reader->sampleRate)) + " Hz");
    audioFile.stream.release(); // the writer owns it now

    std::unique_ptr<PitchReport> report;
    // A report exists when a CSV or a plot is wanted; it writes CSV rows into the pending CSV
    // stream and keeps tracks for the plot only when asked.
    if (csvFile != nullptr || plotFile != nullptr)
        report = std::make_unique<PitchReport> (processor, reader->sampleRate,
                                                csvFile != nullptr ? csvFile->stream.get() : nullptr,
                                                plotFile != nullptr);

    std::unique_ptr<FollowMaqam::Switcher> switcher;
    if (options.followMaqam)
        switcher = std::make_unique<FollowMaqam::Switcher> (processor, followPlan, reader->sampleRate);
    // Progress appears only when the environment allows it and the run is not quiet.
    CommandObserver observer (report.get(), env, env.showProgress && !options.quiet, switcher.get());
    RenderSettings settings;
    settings.blockSize = options.blockSize;
    settings.keepLatency = options.keepLatency;
    settings.inputEnd = input.end;
    if (options.midiTargetsPath.isNotEmpty())
        settings.midiIn = &midiTargets.events;
    const auto outcome = renderStream (processor, *reader, writer.get(), settings, &observer);
    observer.finish();
    // The processor holds raw pointers to sungNotes and lookAhead.centres; both are cleared here,
    // whatever the outcome.
    processor.setSungNoteListener (nullptr);
    processor.setCentreSource (nullptr);

    // Every failure return leaves the temporaries unmoved, so existing targets keep their content.
    if (outcome.status == RenderOutcome::Status::cancelled)
        return complain ("interrupted; OUTPUT left as it was", exitInterrupted);
    if (outcome.status == RenderOutcome::Status::failed)
        return complain (outcome.error, exitFailed);
    if (outcome.status == RenderOutcome::Status::badInput)
        return badInput (outcome.error);

    writer.reset(); // finishes the file's header and closes it
    // An empty file after closing means no audio reached the disk.
    if (audioFile.temp.getFile().getSize() == 0)
        return complain ("writing OUTPUT failed (is the disk full?)", exitFailed);

    if (csvFile != nullptr)
    {
        // Each side file is flushed and its status checked before its stream is reset; a failure
        // ends the run with status 1.
        if (!report->csvOk() || !(csvFile->stream->flush(), csvFile->stream->getStatus().wasOk()))
            return complain ("writing the pitch CSV failed", exitFailed);
        csvFile->stream.reset();
    }
    if (timelineFile != nullptr)
    {
        // The timeline text comes from the follow plan prepared earlier.
        timelineFile->stream->writeText (followPlan.csv, false, false, nullptr);
        if (!(timelineFile->stream->flush(), timelineFile->stream->getStatus().wasOk()))
            return complain ("writing the timeline CSV failed", exitFailed);
        timelineFile->stream.reset();
    }
    if (plotFile != nullptr)
    {
        PitchPlotData data;
        data.input = report->inputTrack();
        // When OUTPUT keeps the latency, the output track is shifted by the same number of
        // samples, so the plot lines up with the file.
        data.output = report->outputTrack (options.keepLatency ? outcome.latencySamples : 0);
        data.seconds = (double) reader->lengthInSamples / reader->sampleRate;
        data.tonicHz = processor.currentTonicHz();
        data.rootIndex = (int) processor.apvts.getRawParameterValue (TuneParameters::root)->load();
        bool bypass[24];
        ProcessorSetup::readSteps (processor, data.steps, bypass);
        const auto offsets = processor.stepOffsets.load();
        std::copy (offsets.begin(), offsets.end(), data.offsetCents);
        data.title = plotTitle (processor, inputFile);
        // When following, the single-maqam title is replaced, and each section becomes a band with
        // its own steps, root and offsets.
        if (options.followMaqam)
        {
            data.title = inputFile.getFileName() + "  |  the maqamat followed, " +
                         juce::String ((int) followPlan.sections.size()) + " sections";
            for (const auto& s : followPlan.sections)
            {
                PitchPlotData::Section band;
                band.startSeconds = s.startSeconds;
                band.endSeconds = s.endSeconds;
                band.name = TimelineReport::shortName (s.candidate);
                band.rootIndex = s.root;
                // Step zero's frequency, from the section's tuning and root. For example, root 0
                // at 440 Hz gives 440 × 2^(−9/12) ≈ 261.6 Hz, while root 9 gives 440 Hz itself.
                band.stepZeroHz = s.tuningHz * std::exp2 ((s.root - 9) / 12.0);
                for (int k = 0; k < 24; ++k)
                {
                    band.steps[k] = s.candidate.stepEnabled[k];
                    band.offsetCents[k] = s.offsets[(size_t) k];
                }
                data.sections.push_back (band);
            }
        }

        const auto image = PitchPlot::draw (data, options.plotWidth, options.plotHeight);
        // Both the PNG encoding and the stream's flush must succeed.
        if (!PitchPlot::writePng (image, *plotFile->stream) ||
            !(plotFile->stream->flush(), plotFile->stream->getStatus().wasOk()))
            return complain ("writing the plot failed", exitFailed);
        plotFile->stream.reset();
    }

    if (midiFile != nullptr)
    {
        // Stamps count input samples: the file lines up with OUTPUT as written.
        const long long shift = options.keepLatency ? outcome.latencySamples : 0;
        // The notes use the same latency shift as OUTPUT and are bounded by the samples actually
        // written.
        const auto smf = sungNotes.midiFile (reader->sampleRate, shift, outcome.samplesWritten);
        // writeTo's second argument selects MIDI file type 1.
        if (!smf.writeTo (*midiFile->stream, 1) ||
            !(midiFile->stream->flush(), midiFile->stream->getStatus().wasOk()))
            return complain ("writing the MIDI file failed", exitFailed);
        midiFile->stream.reset();
    }

    // A last interrupt check before any target is replaced; after this, targets change one at a
    // time.
    if (env.interrupt != nullptr && env.interrupt->load())
        return complain ("interrupted; OUTPUT left as it was", exitInterrupted);
    // Each temporary is moved over its target in target order, OUTPUT first.
    for (size_t i = 0; i < pending.size(); ++i)
        if (!pending[i]->temp.overwriteTargetFileWithTemporary())
            return complain ("could not move the finished file into place as " +
                                 targets[i].file.getFullPathName(),
                             exitFailed);

    // The summary is the only line a successful render writes to the output stream, and it is
    // skipped when quiet.
    if (!options.quiet)
        env.out << RenderSummary::line (processor, outputFile,
                                        (double) reader->lengthInSamples / reader->sampleRate,
                                        outcome.latencySamples, reader->sampleRate, options.keepLatency)
                << std::endl;
    return exitOk;
}
