/*
 * Follows pitch during a render as a RenderObserver. The constructor sets up the two
 * PitchFollowers when tracks are kept and writes the CSV header. The render then calls inputBlock
 * with each input block, blockProcessed after the processor has run it, and outputWritten with the
 * rendered audio. Once a CSV write fails, csvGood stays false and no more rows are written.
 * outputTrack moves output times back by the render's lead so the two tracks line up.
 */
#include "PitchReport.h"

#include "core/PitchNames.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/text/NumberText.h"

juce::String PitchCsv::header()
{
    return "time_s,voiced,detected_hz,target_hz,cents,note";
}

juce::String PitchCsv::formatRow (const PitchRow& row, const PitchNames::ScaleSpelling& spelling)
{
    juce::String s;
    // Column order follows header(): time, voiced flag, detected Hz, target Hz, cents, note.
    s << juce::String (NumberText::fixed (row.seconds, 6)) << ',' << (row.voiced ? "1" : "0") << ',';
    if (row.voiced && row.detectedHz > 0.0)
        s << juce::String (NumberText::fixed (row.detectedHz, 3)) << ','
          << juce::String (NumberText::fixed (row.targetHz, 3));
    else
        s << ',';
    s << ',' << juce::String (NumberText::fixed (row.cents, 2)) << ',';
    // The spelling is asked for the row's pitch, so the note is spelled with the steps that are
    // on.
    s << spelling.english (row.pitch, true);
    return s;
}

PitchReport::PitchReport (TuneProcessor& processor, double rate, juce::OutputStream* csvStream,
                          bool keepPitchTracks)
    : sampleRate (rate)
    , csv (csvStream)
    , keepTracks (keepPitchTracks)
{
    if (keepTracks)
    {
        // The engine's tracker switches to low-latency mode in the first block, before any analysis.
        const bool lowLatency =
            processor.apvts.getRawParameterValue (TuneParameters::lowLatency)->load() > 0.5f;
        input.prepare (rate, lowLatency);
        output.prepare (rate, false);
    }

    if (csv != nullptr)
        csvGood = csv->writeText (PitchCsv::header() + "\n", false, false, nullptr);
}

void PitchReport::inputBlock (const juce::AudioBuffer<float>& block, int numInputSamples)
{
    if (!keepTracks)
        return;

    // The same mono mix the processor makes: channel 0, or the mean of channels 0 and 1.
    mono.resize ((size_t) numInputSamples);
    const float* a = block.getReadPointer (0);
    if (block.getNumChannels() < 2)
        std::copy (a, a + numInputSamples, mono.begin());
    else
    {
        const float* b = block.getReadPointer (1);
        for (int i = 0; i < numInputSamples; ++i)
            mono[(size_t) i] = 0.5f * (a[i] + b[i]);
    }
    input.push (mono.data(), numInputSamples);
}

void PitchReport::blockProcessed (const TuneProcessor& processor, long long inputSamplesSoFar)
{
    if (csv == nullptr || !csvGood)
        return;

    PitchRow row;
    // The time is the end of the block just processed: 4800 samples at 48000 Hz gives 0.1 s.
    row.seconds = (double) inputSamplesSoFar / sampleRate;
    row.voiced = processor.readoutVoiced.load();
    row.cents = processor.readoutCents.load();
    row.pitch = processor.readoutPitch.load();
    if (row.voiced)
    {
        const auto& engine = processor.getEngine();
        row.detectedHz = engine.detectedPitchHz();
        // targetHz is the engine's scale snapping the same detected pitch, so both Hz columns come
        // from one reading.
        row.targetHz = engine.scale().snap (row.detectedHz);
    }
    // Spelled by the steps that are on now (a followed take changes them between sections).
    const auto* root = processor.apvts.getRawParameterValue (TuneParameters::root);
    // A missing root parameter falls back to 0, so the row is still spelled.
    const PitchNames::ScaleSpelling spelling (root != nullptr ? (int) root->load() : 0,
                                              StepMasks::read (processor.apvts).on);
    // line is a member reused for every row.
    line = PitchCsv::formatRow (row, spelling);
    line << '\n';
    csvGood = csv->writeText (line, false, false, nullptr);
}

void PitchReport::outputWritten (const float* const* channels, int, int numSamples)
{
    // Every output channel carries the same corrected mono signal. Only the plot shows it.
    if (keepTracks)
        output.push (channels[0], numSamples);
}

std::vector<PitchFollower::Point> PitchReport::outputTrack (int leadSamples) const
{
    auto points = output.points();
    // Example: a lead of 480 samples at 48000 Hz moves every point 0.01 s earlier.
    const double shift = leadSamples / sampleRate;
    for (auto& p : points)
        p.seconds = (float) (p.seconds - shift);
    return points;
}
