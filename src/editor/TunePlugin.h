#pragma once

#include "core/TuneProcessor.h"

/** The processor with its editor: what the plug-in formats and the app create. */
class TunePlugin final : public TuneProcessor
{
public:
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
};
