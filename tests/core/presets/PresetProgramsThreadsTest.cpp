#include "MessageLoop.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/presets/FactoryPresets.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Program changes arrive on the audio thread while the message thread's timer recalls them: the hand-
// over is one atomic slot, and the preset asked for last is the one that stays.

TEST (PresetProgramsThreads, ProgramChangesFromTheAudioThreadAreRecalledOnTheMessageThread)
{
    const juce::TemporaryFile noPresets;
    TuneProcessor processor;
    processor.presets.library.setFolder (noPresets.getFile()); // the factory presets alone
    processor.prepareToPlay (44100.0, 64);
    const int numFactory = (int) FactoryPresets::list().size();

    std::atomic<bool> stop{false};
    std::atomic<int> lastSent{-1};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::MidiBuffer midi;
            midi.ensureSize (64);
            for (int block = 0; !stop.load(); ++block)
            {
                midi.clear();
                if (block % 7 == 0)
                {
                    const int program = (block / 7) % numFactory;
                    midi.addEvent (juce::MidiMessage::programChange (1, program), block % 64);
                    lastSent.store (program);
                }
                processor.processBlock (buffer, midi);
            }
        });
    MessageLoop::runFor (1500); // the processor's timer recalls on this thread meanwhile
    stop.store (true);
    audio.join();

    EXPECT_GT (processor.presets.recallCount(), 2u) << "the timer recalled while audio ran";
    processor.presets.recallHandedOver();
    const int last = lastSent.load();
    ASSERT_GE (last, 0);
    EXPECT_EQ (processor.getCurrentProgram(), last);
    const auto& preset = FactoryPresets::list()[(size_t) last];
    EXPECT_EQ ((int) processor.apvts.getRawParameterValue (TuneParameters::maqam)->load(),
               maqamIndexOf (preset.maqamEn));
    processor.releaseResources();
}
