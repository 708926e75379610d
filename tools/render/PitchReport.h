#pragma once

#include "PitchFollower.h"
#include "Renderer.h"
#include "core/PitchNames.h"

#include <climits>

/** One row of --pitch-csv: what the processor reports about the input after one block. */
struct PitchRow
{
    double seconds = 0.0;  ///< end of the block, from the start of the input
    bool voiced = false;   ///< the processor's readoutVoiced
    double detectedHz = 0; ///< the input's pitch as the engine follows it; 0 when not voiced
    double targetHz = 0;   ///< the step it snaps to; 0 when not voiced
    float cents = 0;       ///< the processor's readoutCents
    int pitch = INT_MIN;   ///< the processor's readoutPitch (quarter tones above C4), INT_MIN = none yet
};

namespace PitchCsv
{
/** "time_s,voiced,detected_hz,target_hz,cents,note" */
juce::String header();

/** One line (without newline). Hz columns are empty when not voiced; note is the target's name with
    its octave as the scale's steps spell it, as the editor does ("E-4", "C#5", "Bb4" in Bayati on D),
    or empty before the first target. */
juce::String formatRow (const PitchRow& row, const PitchNames::ScaleSpelling& spelling = {});
} // namespace PitchCsv

/** Follows pitch during a render: a row per block for the CSV (streamed to csvStream), and the
    input and output pitch tracks for the plot.

    The CSV's pitch and target in Hz are the engine's own, the values the processor's readouts are
    computed from. For the plot, the input is followed every analysis by a tracker driven exactly
    like the engine's, and the output by a separate tracker over the rendered audio, so the plot
    shows what was actually written. */
class PitchReport : public RenderObserver
{
public:
    /** Call after the processor's parameters are final. csvStream may be null; keepTracks for a plot. */
    PitchReport (TuneProcessor& processor, double sampleRate, juce::OutputStream* csvStream, bool keepTracks);

    void inputBlock (const juce::AudioBuffer<float>& block, int numInputSamples) override;
    void blockProcessed (const TuneProcessor& processor, long long inputSamplesSoFar) override;
    void outputWritten (const float* const* channels, int numChannels, int numSamples) override;

    /** False once a CSV write has failed. */
    bool csvOk() const { return csvGood; }

    const std::vector<PitchFollower::Point>& inputTrack() const { return input.points(); }

    /** Output analyses, with times moved back by leadSamples (the delay kept in the output, if any)
        so that they line up with the input. */
    std::vector<PitchFollower::Point> outputTrack (int leadSamples) const;

private:
    double sampleRate;
    juce::OutputStream* csv;
    bool csvGood = true;
    bool keepTracks;
    PitchFollower input, output;
    std::vector<float> mono;
    juce::String line;
};
