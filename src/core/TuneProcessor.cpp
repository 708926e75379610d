#include "core/TuneProcessor.h"

#include "core/TuneParameters.h"

#include <cmath>

TuneProcessor::TuneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , apvts (*this, &undoManager, "PARAMS", makeLayout())
{
    using namespace TuneParameters;
    amountParam = apvts.getRawParameterValue (amount);
    speedParam = apvts.getRawParameterValue (speed);
    mixParam = apvts.getRawParameterValue (mix);
    maqamParam = apvts.getRawParameterValue (maqam);
    rootParam = apvts.getRawParameterValue (root);
    tuningParam = apvts.getRawParameterValue (tuning);
    vibratoParam = apvts.getRawParameterValue (vibrato);
    formantParam = apvts.getRawParameterValue (formant);
    rootHalfFlatParam = apvts.getRawParameterValue (rootHalfFlat);
    lowLatencyParam = apvts.getRawParameterValue (lowLatency);
    naturalParam = apvts.getRawParameterValue (natural);
    midiTargetsParam = apvts.getRawParameterValue (midiTargets);
    for (int k = 0; k < 24; ++k)
    {
        degreeParams[k] = apvts.getRawParameterValue (degreeId (k));
        bypassParams[k] = apvts.getRawParameterValue (bypassId (k));
    }
    shifter.setObserver (this);
}

TuneProcessor::~TuneProcessor()
{
    // The parameter tree's timer, the undo history and the change broadcasters are called back on the
    // message thread. Plug-in wrappers run a message thread of their own and may destroy the processor
    // on the host's thread: a callback already running there would outlive its object (a timer stopped
    // here only stops the next one). So that thread is held between messages until all of them are gone.
    stopMessageThreadCallbacks();
}

void TuneProcessor::stopMessageThreadCallbacks()
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (!messageThreadHeldOff && messages != nullptr && !messages->isThisTheMessageThread() &&
        !messages->hasStopMessageBeenSent())
        messageThreadHeldOff.emplace();
    stopTimer();
}

bool TuneProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    auto usable = [] (const juce::AudioChannelSet& set)
    { return !set.isDisabled() && set.size() >= 1 && set.size() <= 2; };
    return usable (layouts.getMainInputChannelSet()) && usable (layouts.getMainOutputChannelSet());
}

double TuneProcessor::currentTonicHz() const
{
    const int root = (int) finiteOr (rootParam, 4.0f);
    const double tuning = finiteOr (tuningParam, 440.0f);
    return tuning * std::pow (2.0, (root - 9) / 12.0);
}
