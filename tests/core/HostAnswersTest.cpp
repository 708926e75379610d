/*
 * Checks the fixed answers a host reads from the editor-side plug-in object and from the
 * processor: MIDI flags, tail length, editor, bus count, bus names, default layouts, and which
 * input and output channel-set pairs the processor accepts. Each test builds a fresh instance and
 * only queries it, so no preparation or playback is involved.
 */
#include "core/TuneProcessor.h"
#include "editor/TunePlugin.h"

#include <gtest/gtest.h>

TEST (HostAnswers, FixedAnswers)
{
    TunePlugin p;
    EXPECT_EQ (p.getName(), "Mirvane");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi()); // the sung notes
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    // The programs are the presets: PresetProgramsTest.
    EXPECT_EQ (p.getPageFileName(), "Mirvane.PageTables.xml");
}

TEST (HostAnswers, StereoInputAndOutputBuses)
{
    TuneProcessor p;
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabledByDefault());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabledByDefault());
    // Two channels each way follow from the single stereo bus on each side being enabled by
    // default.
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (HostAnswers, AcceptsOneOrTwoChannelsEachWay)
{
    using Set = juce::AudioChannelSet;
    // Only mono or stereo on both sides is accepted; a disabled bus on either side, or any wider
    // set, is rejected.
    struct
    {
        Set in, out;
        bool supported;
    } cases[] = {
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), true},
        {Set::stereo(), Set::mono(), true},
        {Set::stereo(), Set::stereo(), true},
        {Set::disabled(), Set::stereo(), false},
        {Set::stereo(), Set::disabled(), false},
        {Set::createLCR(), Set::stereo(), false},
        {Set::stereo(), Set::quadraphonic(), false},
        {Set::create5point1(), Set::create5point1(), false},
    };
    TuneProcessor p;
    for (const auto& c : cases)
    {
        // One bus each way, matching the processor's single input and output bus; the streamed
        // descriptions name the failing pair.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}
