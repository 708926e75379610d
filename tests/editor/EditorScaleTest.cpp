#include "editor/EditorScale.h"
#include "../core/StateBlobs.h"
#include "EditorTestSupport.h"
#include "core/presets/PresetFile.h"

#include <gtest/gtest.h>

namespace
{
struct ScaledEditor : editortest::EditorFixture
{
    void resizeTo (int width, int height) { editor->setBoundsConstrained ({width, height}); }

    /** A child's rectangle as the editor shows it (its transform applied). */
    static juce::Rectangle<int> shownBounds (juce::Component& child) { return child.getBoundsInParent(); }

    static juce::Rectangle<int> designTimes (float scale)
    {
        return {juce::roundToInt (EditorScale::designWidth * scale),
                juce::roundToInt (EditorScale::designHeight * scale)};
    }

    /** Every pixel the mean of a factor x factor block: a large render brought to the design's size. */
    static juce::Image shrunk (const juce::Image& image, int factor)
    {
        juce::Image out (juce::Image::RGB, image.getWidth() / factor, image.getHeight() / factor, false);
        for (int y = 0; y < out.getHeight(); ++y)
            for (int x = 0; x < out.getWidth(); ++x)
            {
                int sum[3] = {};
                for (int dy = 0; dy < factor; ++dy)
                    for (int dx = 0; dx < factor; ++dx)
                    {
                        const auto c = image.getPixelAt (x * factor + dx, y * factor + dy);
                        sum[0] += c.getRed();
                        sum[1] += c.getGreen();
                        sum[2] += c.getBlue();
                    }
                const int n = factor * factor;
                out.setPixelAt (x, y,
                                juce::Colour ((juce::uint8) (sum[0] / n), (juce::uint8) (sum[1] / n),
                                              (juce::uint8) (sum[2] / n)));
            }
        return out;
    }
};
} // namespace

TEST_F (ScaledEditor, ResizableWithinItsLimitsAtTheDesignsAspectRatio)
{
    auto& e = openEditor();
    EXPECT_TRUE (e.isResizable());
    EXPECT_EQ (e.getBounds(), designTimes (1.0f));

    struct Case
    {
        float askedScale, askedHeightScale; ///< the size asked for, as scales of width and height
        float scale;                        ///< what the editor must show
    };
    const Case cases[] = {
        {1.5f, 1.5f, 1.5f}, {2.0f, 2.0f, 2.0f},  {0.75f, 0.75f, 0.75f}, // 150 %, the largest, the smallest
        {5.0f, 5.0f, 2.0f}, {0.1f, 0.1f, 0.75f},                        // beyond the limits
        {1.5f, 1.0f, 1.5f},                                             // a width asked alone keeps the ratio
    };
    for (const auto& c : cases)
    {
        const auto asked =
            designTimes (c.askedScale).withHeight (designTimes (c.askedHeightScale).getHeight());
        resizeTo (asked.getWidth(), asked.getHeight());
        SCOPED_TRACE (asked.toString());
        EXPECT_NEAR (e.currentScale(), c.scale, 0.004f);
        EXPECT_NEAR (e.getWidth(), EditorScale::designWidth * c.scale, 1.5f);
        EXPECT_NEAR (e.getHeight(), EditorScale::designHeight * c.scale, 1.5f);
        EXPECT_FLOAT_EQ (processor.editorScale.load(), e.currentScale());
    }
}

TEST_F (ScaledEditor, EveryControlScalesWithTheEditorAndTheCornerStaysInIt)
{
    auto& e = openEditor();
    for (const float scale : {0.75f, 2.0f})
    {
        SCOPED_TRACE (scale);
        const auto size = designTimes (scale);
        resizeTo (size.getWidth(), size.getHeight());
        ASSERT_NEAR (e.currentScale(), scale, 0.004f);
        for (auto* child : {(juce::Component*) &e.maqamBox, (juce::Component*) e.scaleBar.get(),
                            (juce::Component*) &e.amountKnob, (juce::Component*) &e.languageButton})
        {
            const auto expected =
                child->getBounds().toFloat() * e.currentScale(); // laid out at the design size
            const auto shown = shownBounds (*child);
            EXPECT_NEAR (shown.getX(), expected.getX(), 1.0f) << child->getName();
            EXPECT_NEAR (shown.getRight(), expected.getRight(), 1.0f);
            EXPECT_NEAR (shown.getBottom(), expected.getBottom(), 1.0f);
        }
        // Everything inside the editor; the corner at its bottom right, drawn in the editor's pixels.
        juce::ResizableCornerComponent* corner = nullptr;
        for (auto* child : e.getChildren())
        {
            if (child->isVisible())
                EXPECT_TRUE (e.getLocalBounds().contains (shownBounds (*child)))
                    << shownBounds (*child).toString();
            if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
                corner = c;
        }
        ASSERT_NE (corner, nullptr);
        EXPECT_TRUE (corner->isVisible());
        EXPECT_EQ (corner->getBounds().getBottomRight(), e.getLocalBounds().getBottomRight());
        EXPECT_TRUE (corner->getTransform().isIdentity());
    }
}

TEST_F (ScaledEditor, DrawsTheDesignsPictureAt75And200Percent)
{
    auto& e = openEditor();
    const auto atDesign = render().convertedToFormat (juce::Image::RGB);

    // At 200 % every design pixel is four: their mean is the design's picture, up to antialiasing
    // (text and curves are drawn at the finer size, not magnified).
    const auto twice = designTimes (2.0f);
    resizeTo (twice.getWidth(), twice.getHeight());
    const auto large = render();
    editortest::savePng (large, editortest::artefactFolder().getChildFile ("editor_200_percent.png"));
    ASSERT_EQ (large.getBounds(), twice);
    EXPECT_LT (editortest::meanDifference (shrunk (large, 2), atDesign), 3.0);

    // At 75 %, the design's picture brought down to the same size.
    const auto smallest = designTimes (0.75f);
    resizeTo (smallest.getWidth(), smallest.getHeight());
    const auto small = render().convertedToFormat (juce::Image::RGB);
    editortest::savePng (small, editortest::artefactFolder().getChildFile ("editor_75_percent.png"));
    EXPECT_NEAR (small.getWidth(), smallest.getWidth(), 1);
    const auto expected =
        atDesign.rescaled (small.getWidth(), small.getHeight(), juce::Graphics::highResamplingQuality);
    EXPECT_LT (editortest::meanDifference (small, expected), 6.0);

    // Back at the design's size, pixel for pixel the picture first drawn.
    resizeTo (EditorScale::designWidth, EditorScale::designHeight);
    EXPECT_LT (editortest::meanDifference (render().convertedToFormat (juce::Image::RGB), atDesign), 0.01);
}

TEST_F (ScaledEditor, TheSizeIsSavedWithTheStateAndOlderStatesOpenAtTheDesignSize)
{
    openEditor();
    const auto half = designTimes (1.5f);
    resizeTo (half.getWidth(), half.getHeight());
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("editorScale"), "1.5");
    // A preset keeps the sound, not the window.
    EXPECT_FALSE (juce::String (PresetFile::text (processor)).contains ("editorScale"));
    closeEditor();

    // What each saved attribute opens the editor at, within the pixel the aspect ratio may move.
    const std::pair<const char*, float> cases[] = {
        {"", 1.0f}, // older states name no size
        {" editorScale=\"1.5\"", 1.5f},
        {" editorScale=\"1.25\"", 1.25f},
        {" editorScale=\"9\"", 2.0f},
        {" editorScale=\"0.1\"", 0.75f}, // clamped
        {" editorScale=\"abc\"", 1.0f},
        {" editorScale=\"1,5\"", 1.0f}, // not numbers: ignored
        {" editorScale=\"nan\"", 1.0f},
    };
    for (auto& [attribute, scale] : cases)
    {
        SCOPED_TRACE (attribute);
        processor.editorScale = 1.7f; // whatever it was, the state decides
        restore (processor, blobOf (juce::String ("<PARAMS") + attribute + "/>"));
        const auto bounds = openEditor().getBounds();
        EXPECT_NEAR (bounds.getWidth(), designTimes (scale).getWidth(), 1);
        EXPECT_NEAR (bounds.getHeight(), designTimes (scale).getHeight(), 1);
        // Opening it does not change what the state says.
        EXPECT_FLOAT_EQ (processor.editorScale.load(), scale);
        closeEditor();
    }

    // A state restored while the editor is open brings its size at the next tick.
    auto& reopened = openEditor();
    restore (processor, saved);
    reopened.timerCallback();
    EXPECT_EQ (reopened.getBounds(), half);
    EXPECT_FLOAT_EQ (reopened.currentScale(), 1.5f);

    // The design's size writes no attribute: states stay as they were.
    resizeTo (EditorScale::designWidth, EditorScale::designHeight);
    processor.getStateInformation (saved);
    EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize())
                      ->hasAttribute ("editorScale"));
}
