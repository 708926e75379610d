#include "core/Maqamat.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "editor/Palette.h"
#include "editor/TuneEditor.h"

#include <algorithm>
#include <cmath>

// The editor's side of the pitch graph: its header button, the switch between meter and graph, and the
// scale the grid is drawn from.

void TuneEditor::setUpGraph()
{
    graphButton.setClickingTogglesState (true);
    graphButton.setColour (juce::TextButton::buttonColourId, kField);
    graphButton.setColour (juce::TextButton::buttonOnColourId, kBlue);
    graphButton.setColour (juce::TextButton::textColourOffId, kTextDim);
    graphButton.setColour (juce::TextButton::textColourOnId, kText);
    graphButton.setToggleState (processor.graphShown.load(), juce::dontSendNotification);
    graphButton.onClick = [this]
    {
        processor.graphShown.store (graphButton.getToggleState());
        followGraphSwitch();
    };
    addAndMakeVisible (graphButton);

    pitchGraph = std::make_unique<PitchGraph> (processor.graphFifo, [this] { return graphScale(); });
    addChildComponent (*pitchGraph);
    followGraphSwitch();
}

void TuneEditor::followGraphSwitch()
{
    // The processor's flag is the truth: a restored state may change it while the editor is open.
    const bool shown = processor.graphShown.load();
    if (graphButton.getToggleState() != shown)
        graphButton.setToggleState (shown, juce::dontSendNotification);
    if (pitchGraph == nullptr || pitchGraph->isVisible() == shown)
        return;
    pitchGraph->setVisible (shown);
    lastTickMs = juce::Time::getMillisecondCounterHiRes();
    repaint(); // the meter comes back, or goes
}

void TuneEditor::tickGraph()
{
    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    const double dtSeconds = juce::jlimit (0.0, 0.2, (nowMs - lastTickMs) * 0.001);
    lastTickMs = nowMs;
    graphMoving = pitchGraph->tick (dtSeconds);
    if (graphMoving)
        pitchGraph->repaint();
}

GridScale TuneEditor::graphScale() const
{
    GridScale scale;
    scale.tonicHz = processor.currentTonicHz();
    const auto* root = processor.apvts.getRawParameterValue (TuneParameters::root);
    scale.rootIndex = root != nullptr ? juce::jlimit (0, 11, (int) root->load()) : 0;
    // The tonic of the maqam the box names (Sikah's lies a quarter tone below the root).
    scale.tonicStep =
        (int) std::lround (kMaqamat[(size_t) currentMaqamIndex()].tonicCents / 50.0) % kNumSteps;
    const auto masks = StepMasks::read (processor.apvts);
    scale.enabledMask = masks.on;
    scale.bypassMask = masks.bypass;
    const auto offsets = processor.stepOffsets.load();
    std::copy (offsets.begin(), offsets.end(), scale.stepOffsetCents);
    return scale;
}
