#include "EditorTestSupport.h"
#include "MessageLoop.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <functional>
#include <thread>

// Conditions a host creates that a test running everything on one thread never does: state restored
// from a background thread while the editor is open and audio runs, and a host's own locale, which no
// call into the plug-in may change.

namespace
{
struct HostConditions : editortest::EditorFixture
{
    /** A saved state of this processor with the given maqam chosen (entry and steps), and one offset. */
    juce::MemoryBlock stateWithMaqam (int index, float offsetCents)
    {
        TunePlugin other;
        auto* maqam = other.apvts.getParameter (TuneParameters::maqam);
        maqam->setValueNotifyingHost (maqam->convertTo0to1 ((float) index));
        const auto pattern = stepPattern (kMaqamat[(size_t) index]);
        for (int k = 0; k < 24; ++k)
            other.apvts.getParameter (TuneParameters::degreeId (k))
                ->setValueNotifyingHost (pattern[(size_t) k]);
        other.stepOffsets.storeOne (7, offsetCents);
        juce::MemoryBlock state;
        other.getStateInformation (state);
        return state;
    }
};
} // namespace

TEST_F (HostConditions, StateRestoredFromABackgroundThreadWhileTheEditorIsOpenAndAudioRuns)
{
    constexpr int blockSize = 256;
    processor.setPlayConfigDetails (2, 2, 44100.0, blockSize);
    processor.prepareToPlay (44100.0, blockSize);
    auto& e = openEditor();

    const int hijaz = maqamIndexOf ("Hijaz"), saba = maqamIndexOf ("Saba");
    ASSERT_GE (hijaz, 0);
    ASSERT_GE (saba, 0);
    const juce::MemoryBlock states[] = {stateWithMaqam (hijaz, -12.5f), stateWithMaqam (saba, 20.0f)};

    std::atomic<bool> stop{false}, restoring{true};
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            for (int block = 0; !stop.load(); ++block)
            {
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, 0.3f * std::sin (0.03f * (float) (block * blockSize + i)));
                processor.processBlock (buffer, midi);
            }
        });
    // The host's restores, ending with Saba's state.
    std::thread host (
        [&]
        {
            for (int round = 0; round < 60; ++round)
            {
                const auto& state = states[round % 2];
                processor.setStateInformation (state.getData(), (int) state.getSize());
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
            restoring = false;
        });

    // Meanwhile the message thread draws the editor and runs its timers, as a host's does.
    while (restoring.load())
    {
        MessageLoop::runFor (5);
        e.timerCallback();
        render();
    }
    host.join();
    MessageLoop::runFor (50);
    e.timerCallback();
    stop = true;
    audio.join();

    EXPECT_EQ ((int) raw (TuneParameters::maqam), saba);
    EXPECT_EQ (processor.stepOffsets.load()[7], 20.0f);
    EXPECT_EQ (e.maqamBox.getSelectedId(), saba + 1) << e.maqamBox.getText();
}

TEST_F (HostConditions, NoCallLeavesTheHostsLocaleChanged)
{
    // A host's own locale, with a comma for the decimal point where one is installed.
    const std::string saved = std::setlocale (LC_ALL, nullptr);
    const char* hostLocale = nullptr;
    for (const char* name : {"de_DE.UTF-8", "tr_TR.UTF-8", "fr_FR.UTF-8", "C.UTF-8"})
        if (std::setlocale (LC_ALL, name) != nullptr)
        {
            hostLocale = name;
            break;
        }
    ASSERT_NE (hostLocale, nullptr) << "no locale to test with";
    const std::string before = std::setlocale (LC_ALL, nullptr);

    juce::MemoryBlock state;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    buffer.clear();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"prepareToPlay", [&] { processor.prepareToPlay (48000.0, 512); }},
        {"processBlock", [&] { processor.processBlock (buffer, midi); }},
        {"getStateInformation", [&] { processor.getStateInformation (state); }},
        {"setStateInformation",
         [&] { processor.setStateInformation (state.getData(), (int) state.getSize()); }},
        {"parameter text", [&] { processor.getParameters()[2]->getText (0.37f, 16); }},
        {"parameter from text", [&] { processor.getParameters()[2]->getValueForText ("0,5"); }},
        {"createEditor", [&] { openEditor(); }},
        {"editor timer", [&] { editor->timerCallback(); }},
        {"editor painted", [&] { render(); }},
        {"maqam chosen", [&] { editor->maqamBox.setSelectedId (3, juce::sendNotificationSync); }},
        {"messages", [&] { MessageLoop::runFor (50); }},
        {"editor deleted", [&] { closeEditor(); }},
        {"releaseResources", [&] { processor.releaseResources(); }},
        {"another processor's life", [&] { TunePlugin other; }},
    };
    for (const auto& [name, call] : calls)
    {
        call();
        EXPECT_EQ (std::string (std::setlocale (LC_ALL, nullptr)), before) << "after " << name;
        std::setlocale (LC_ALL, before.c_str());
    }
    std::setlocale (LC_ALL, saved.c_str());
}
