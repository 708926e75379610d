#pragma once

#include "core/TuneProcessor.h"
#include "editor/detect/MaqamFollower.h"

/** The processor with its editor: what the plug-in formats and the app create. It also runs Follow,
    whose switches are undo steps of the editor's history. */
class TunePlugin final : public TuneProcessor
{
public:
    TunePlugin() = default;
    ~TunePlugin() override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    MaqamFollower follower{*this};

protected:
    void messageThreadTick() override { follower.tick(); }
};
