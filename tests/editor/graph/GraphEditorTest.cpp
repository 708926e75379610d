/*
 * Drives the fixture's processor and editor directly, with no message loop. A click is simulated
 * by flipping a button's toggle and calling its onClick, and a saved state is made by rewriting
 * one XML attribute. timerCallback is called by hand wherever the editor must pick up a processor
 * change. The tests cover the graph button's place, the graph covering the meter and leaving it
 * pixel-identical when hidden, restored state deciding visibility at opening and later, the button
 * text following the language, and the graph plotting both corrected and input pitch.
 */
#include "../EditorTestSupport.h"
#include "editor/Palette.h"

#include <cmath>

#include <gtest/gtest.h>

// The pitch graph inside the editor: its header button, the switch with the meter, the saved state.

namespace
{
struct GraphEditor : editortest::EditorFixture
{
    /** What a user's click does to a toggling button. */
    static void click (juce::Button& b)
    {
        // The toggle flips first and without notification, so onClick sees the new state as it
        // would after a real click, and no listener is notified a second time.
        b.setToggleState (!b.getToggleState(), juce::dontSendNotification);
        if (b.onClick)
            b.onClick();
    }

    // Round-trips the processor's current state through XML and replaces only the "graph"
    // attribute, so every other saved value stays as the processor wrote it.
    juce::MemoryBlock stateWithGraph (const char* value)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        xml->setAttribute ("graph", value);
        blob.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return blob;
    }
};
} // namespace

TEST_F (GraphEditor, ButtonInTheHeaderSwitchesTheMeterAreaAndTheSavedFlag)
{
    auto& e = openEditor();
    EXPECT_EQ (e.graphButton.getBounds(), juce::Rectangle<int> (288, 15, 72, 24));
    EXPECT_EQ (e.versionLabel.getBounds(), juce::Rectangle<int> (212, 12, 472, 30)) << "keeps its place";
    // Left of the version text, which the label right-justifies.
    const float textLeft = (float) e.versionLabel.getRight() - e.versionLabel.getBorderSize().getRight() -
                           e.versionLabel.getFont().getStringWidthFloat (e.versionLabel.getText());
    EXPECT_LT ((float) e.graphButton.getRight(), textLeft);
    EXPECT_EQ (e.pitchGraph->getBounds(), e.meterArea());

    // Taken while the graph is still hidden; it is the reference for the pixel-by-pixel comparison
    // once the graph is switched off again.
    const auto meterBefore = render().getClippedImage (e.meterArea());
    EXPECT_FALSE (e.pitchGraph->isVisible());

    click (e.graphButton);
    EXPECT_TRUE (processor.graphShown.load());
    EXPECT_TRUE (e.pitchGraph->isVisible());
    // getComponentAt finds nothing in an invisible component, so the editor is made visible before
    // checking that the graph is on top at the meter's centre.
    e.setVisible (true);
    EXPECT_EQ (e.getComponentAt (e.meterArea().getCentre()), e.pitchGraph.get());

    click (e.graphButton);
    EXPECT_FALSE (processor.graphShown.load());
    EXPECT_FALSE (e.pitchGraph->isVisible());
    // Off again: the meter exactly as before.
    const auto meterAfter = render().getClippedImage (e.meterArea());
    int differing = 0;
    for (int y = 0; y < meterBefore.getHeight(); ++y)
        for (int x = 0; x < meterBefore.getWidth(); ++x)
            differing += meterBefore.getPixelAt (x, y) != meterAfter.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

TEST_F (GraphEditor, RestoredStateShowsOrHidesTheGraphInAnOpenEditorAndAtOpening)
{
    // Any value other than "1", such as "yes", must read as off, as the checks after restoring it
    // require.
    const auto on = stateWithGraph ("1"), bogus = stateWithGraph ("yes");

    processor.setStateInformation (on.getData(), (int) on.getSize());
    auto& e = openEditor();
    EXPECT_TRUE (e.graphButton.getToggleState());
    EXPECT_TRUE (e.pitchGraph->isVisible());

    processor.setStateInformation (bogus.getData(), (int) bogus.getSize());
    // An open editor learns of a restored state only on its timer, so the callback is run by hand
    // after each setStateInformation.
    e.timerCallback();
    EXPECT_FALSE (e.graphButton.getToggleState());
    EXPECT_FALSE (e.pitchGraph->isVisible());

    processor.setStateInformation (on.getData(), (int) on.getSize());
    e.timerCallback();
    EXPECT_TRUE (e.pitchGraph->isVisible());
}

TEST_F (GraphEditor, ButtonAndGraphFollowTheLanguage)
{
    // Storing 1 in the cached language makes the editor open with "Graph" as its text; one click
    // of the language button then leaves English.
    UiLang::cache().store (1);
    auto& e = openEditor();
    EXPECT_EQ (e.graphButton.getButtonText(), "Graph");
    click (e.languageButton);
    EXPECT_FALSE (UiLang::english());
    EXPECT_NE (e.graphButton.getButtonText(), "Graph");
    EXPECT_TRUE (e.graphButton.getButtonText().isNotEmpty());
    // The text fits its button.
    EXPECT_LT (e.getLookAndFeel()
                   .getTextButtonFont (e.graphButton, e.graphButton.getHeight())
                   .getStringWidthFloat (e.graphButton.getButtonText()),
               (float) e.graphButton.getWidth() - 8.0f);
}

TEST_F (GraphEditor, GraphDrawsWhatTheProcessorHeard)
{
    // Only step 4 on (D over the root C), fully corrected at the fastest speed; a tone 40 cents above D.
    setPlain ("root", 0.0f);
    setSteps ({4});
    setPlain ("speed", 100.0f);
    processor.graphShown = true;
    processor.prepareToPlay (44100.0, 512);
    // Step 4 is taken as 200 cents over the tonic, so with root C it is D = tonic × 2^(200/1200),
    // and the input tone sits a further 40 cents above it.
    const double stepHz = processor.currentTonicHz() * std::exp2 (200.0 / 1200.0);
    const double toneHz = stepHz * std::exp2 (40.0 / 1200.0);

    auto& e = openEditor();
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // 2 × 44100 / 512 is 172 blocks, about two seconds. The timer runs every third block, so the
    // graph takes in analyses during playback and not only at the end.
    for (int block = 0; block < 2 * 44100 / 512; ++block)
    {
        // The tone is a fundamental plus a half-strength second harmonic, so its peak stays at
        // most 0.3 × 1.5 = 0.45.
        for (int i = 0; i < 512; ++i, phase += 2.0 * juce::MathConstants<double>::pi * toneHz / 44100.0)
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, 0.3f * (float) (std::sin (phase) + 0.5 * std::sin (2.0 * phase)));
        processor.processBlock (buffer, midi);
        if (block % 3 == 0)
            e.timerCallback();
    }
    e.timerCallback();

    const auto image = render();
    editortest::savePng (image, editortest::artefactFolder().getChildFile ("editor_graph_on.png"));
    auto& graph = *e.pitchGraph;
    const auto origin = graph.getPosition();
    // The column half a second before the newest analysis. The image is the whole editor, so graph
    // coordinates are shifted by the graph's position.
    const int x = origin.x + (int) graph.xOfSeconds (graph.history().newestSeconds() - 0.5);
    auto rowOf = [&] (double hz)
    { return origin.y + (int) std::floor (graph.yOfCents (1200.0 * std::log2 (hz / 440.0))); };
    auto nearest = [&] (int y, juce::Colour c)
    {
        // Searches five rows, two above and two below the expected one, for the smallest channel
        // distance to the colour. It starts from 255, the largest distance.
        int best = 255;
        for (int dy = -2; dy <= 2; ++dy)
            best = juce::jmin (best, editortest::channelDistance (image.getPixelAt (x, y + dy), c));
        return best;
    };
    EXPECT_LE (nearest (rowOf (stepHz), kYellow), 10) << "corrected onto D";
    EXPECT_LE (nearest (rowOf (toneHz), kTextDim), 10) << "the input, 40 cents above";
    EXPECT_GT (graph.history().size(), 300) << "two seconds of analyses, some perhaps dropped";
}
