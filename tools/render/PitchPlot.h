#pragma once

#include "PitchFollower.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** What the plot shows: two pitch tracks over time, on the grid of the enabled steps. */
struct PitchPlotData
{
    std::vector<PitchFollower::Point> input;  ///< hz 0 = unvoiced
    std::vector<PitchFollower::Point> output; ///< hz 0 = unvoiced
    double seconds = 0.0;                     ///< length of the input
    double tonicHz = 261.6255653005986;       ///< frequency of step 0 in the octave C4..B4
    int rootIndex = 0;                        ///< pitch class of step 0, 0 = C
    bool steps[24] = {};
    float offsetCents[24] = {}; ///< step k is drawn at 50 k + offsetCents[k] cents above step 0
    juce::String title;

    /** A section of the take with its own scale (mirvane-render --maqam follow). When there are any,
        each is shaded in turn and named at its top, and draws its own step grid across its time;
        steps, offsetCents and rootIndex above then only label the left edge. */
    struct Section
    {
        double startSeconds = 0.0, endSeconds = 0.0;
        juce::String name;
        double stepZeroHz = 261.6255653005986; ///< as tonicHz above, for this section
        int rootIndex = 0;
        bool steps[24] = {};
        float offsetCents[24] = {};
    };
    std::vector<Section> sections;
};

namespace PitchPlot
{
/** Label of step k above a root, with the octave, as the steps that are on spell it (PitchNames:
    "F#3", "E-4", "C-5", and "Bb4" where the scale writes a flat, as in Ajam on B flat). octave counts
    octaves above the root's own (C4..B4). */
juce::String stepLabel (int rootIndex, const bool* steps, int step, int octave);

/** Draws the plot: pitch on a logarithmic axis with a line and a label for every enabled step in
    the range the tracks cover, time in seconds, input in grey-blue, output in orange. */
juce::Image draw (const PitchPlotData& data, int width, int height);

/** Writes the image as PNG; false on a write error. */
bool writePng (const juce::Image& image, juce::OutputStream& stream);
} // namespace PitchPlot
