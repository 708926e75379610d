/*
 * Tests the cents strip alone, at the editor's size, driven by a real processor's parameter tree.
 * Clicks are sent straight to mouseDown and must flip exactly one of the 48 bypass and scale
 * toggles. Renders check the cell colours, the transparent gaps and the note names on every
 * column. columnName is also checked on its own, in both languages. The bar reads the root through
 * a lambda over the fixture's root field, so a test sets root before it renders.
 */
#include "editor/CentsScaleBar.h"
#include "EditorTestSupport.h"
#include "core/TuneParameters.h"

#include <gtest/gtest.h>

using editortest::colourNear;

namespace
{
/** The strip alone, at the size the editor gives it. */
struct CentsScaleBarTest : ::testing::Test
{
    CentsScaleBarTest()
    {
        // All toggles start off, so after each click onToggles holds only the toggle that the
        // click changed.
        bar.setBounds (0, 0, 736, 102);
        // A known state: every toggle off.
        for (int k = 0; k < 24; ++k)
        {
            setToggle (TuneParameters::degreeId (k), false);
            setToggle (TuneParameters::bypassId (k), false);
        }
    }

    void setToggle (const juce::String& id, bool on)
    {
        // setValueNotifyingHost takes the normalised value, so 1 is on and 0 is off for these
        // two-state parameters.
        processor.apvts.getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    bool isOn (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load() > 0.5f; }

    /** The 48 toggles as "b"/"s" ids that are on. */
    std::vector<juce::String> onToggles()
    {
        std::vector<juce::String> on;
        for (int k = 0; k < 24; ++k)
        {
            if (isOn (TuneParameters::bypassId (k)))
                on.push_back (TuneParameters::bypassId (k));
            if (isOn (TuneParameters::degreeId (k)))
                on.push_back (TuneParameters::degreeId (k));
        }
        return on;
    }

    void click (int x, int y)
    {
        const juce::Point<float> at ((float) x, (float) y);
        // The click position is also used as the mouse-down position, with a click count of 1;
        // mouseDown is called directly, with no window or message loop involved.
        const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f,
                                      0.0f, 0.0f, 0.0f, &bar, &bar, juce::Time::getCurrentTime(), at,
                                      juce::Time::getCurrentTime(), 1, false);
        bar.mouseDown (event);
    }

    // The snapshot is at scale 1, so image pixels match component coordinates, and the image is
    // cleared, so unpainted areas stay transparent.
    juce::Image render() { return bar.createComponentSnapshot (bar.getLocalBounds(), true, 1.0f); }

    editortest::ScopedTestHome testHome;
    TuneProcessor processor;
    int root = 4;
    // Members are built in declaration order, so processor.apvts exists before the bar that uses
    // it is made.
    CentsScaleBar bar{processor.apvts, [this] { return root; }};
};
} // namespace

TEST_F (CentsScaleBarTest, ClickFlipsExactlyTheToggleUnderIt)
{
    // Row boundary: y < 13 + (102 - 18) / 2 = 55 is the bypass row. Column width (736 - 48) / 24 = 28.67.
    struct Case
    {
        int x, y;
        const char* toggle; // nullptr: nothing changes
    };
    // The column is (x - 48) / 28.67, rounded down: x 76 gives 0.98, column 0, while x 77 gives
    // 1.01, column 1. x 736 gives 24.0, and this and anything further right land on column 23.
    const Case cases[] = {
        {0, 30, nullptr},  {47, 80, nullptr},                                   // label column
        {48, 30, "b0"},    {48, 80, "s0"},    {76, 30, "b0"},   {77, 30, "b1"}, // 28.67 px columns
        {60, 2, "b0"},     {360, 12, "b10"}, // number strip belongs to the bypass row
        {360, 54, "b10"},  {360, 55, "s10"}, // the 5-pixel gap belongs to the scale row
        {360, 58, "s10"},  {360, 101, "s10"}, {735, 30, "b23"}, {736, 80, "s23"},
        {5000, 80, "s23"}, // right edge and beyond: column 23
    };
    for (auto& c : cases)
    {
        click (c.x, c.y);
        const auto on = onToggles();
        if (c.toggle == nullptr)
        {
            EXPECT_TRUE (on.empty()) << "click at " << c.x << ", " << c.y;
            continue;
        }
        ASSERT_EQ (on.size(), 1u) << "click at " << c.x << ", " << c.y;
        EXPECT_EQ (on[0], c.toggle) << "click at " << c.x << ", " << c.y;

        // Clicking again also leaves every toggle off, ready for the next case.
        click (c.x, c.y); // a second click flips it back
        EXPECT_TRUE (onToggles().empty()) << "click at " << c.x << ", " << c.y;
    }
}

TEST_F (CentsScaleBarTest, CellsShowTheToggles)
{
    setToggle ("s3", true);
    setToggle ("b3", true);
    setToggle ("b7", true);
    setToggle ("s20", true);
    const auto image = render();
    // 688 is the 736-pixel width less the 48-pixel label column.
    const float cw = 688.0f / 24.0f;
    // Samples the centre of each cell: for i = 3, x = 48 + 3.5 × 28.67 = 148. y 20 is in the
    // bypass row and y 96 in the scale row.
    auto bypassCell = [&] (int i) { return image.getPixelAt ((int) (48 + (i + 0.5f) * cw), 20); };
    auto scaleCell = [&] (int i) { return image.getPixelAt ((int) (48 + (i + 0.5f) * cw), 96); };
    const juce::Colour off (0xff20242a), bypassOn (0xffd99a3a), scaleOn (0xff0173ca);
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_TRUE (colourNear (bypassCell (i), i == 3 || i == 7 ? bypassOn : off, 0)) << "bypass " << i;
        EXPECT_TRUE (colourNear (scaleCell (i), i == 3 || i == 20 ? scaleOn : off, 0)) << "scale " << i;
    }
    // No background of its own between cells and in the gap.
    EXPECT_EQ (image.getPixelAt (48 + (int) cw, 30).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (300, 57).getAlpha(), 0);
}

TEST (CentsScaleBarNames, NotesAreCountedFromTheRoot)
{
    // Columns are quarter-tone steps above the root: even columns are semitones, odd ones take the
    // half-sharp or half-flat name.
    const std::pair<int, const char*> atRootA[] = {{0, "A"},    {1, "A½♯"}, {2, "A#"},  {3, "B½♭"},
                                                   {4, "B"},    {5, "B½♯"}, {6, "C"},   {20, "G"},
                                                   {21, "G½♯"}, {22, "G#"}, {23, "A½♭"}};
    for (auto& [column, name] : atRootA)
        EXPECT_EQ (CentsScaleBar::columnName (column, 9), juce::String::fromUTF8 (name))
            << "column " << column;
    EXPECT_EQ (CentsScaleBar::columnName (0, 0), "C");
    // Root 11 is B; column 22 is 11 semitones higher, and (11 + 11) mod 12 = 10 is A#.
    EXPECT_EQ (CentsScaleBar::columnName (22, 11), "A#");
    // In Arabic, the traditional names: Sikah's steps on root E.
    EXPECT_EQ (CentsScaleBar::columnName (23, 4, true), juce::String::fromUTF8 ("سيكاه"));
    EXPECT_EQ (CentsScaleBar::columnName (2, 4, true), juce::String::fromUTF8 ("جهاركاه"));
}

TEST_F (CentsScaleBarTest, NamesAreDrawnOnEveryColumn)
{
    // The bar reads root through its lambda when it paints, so this change applies to the render
    // that follows.
    root = 9;
    const auto image = render();
    const float cw = 688.0f / 24.0f;
    auto inkIn = [&] (int column, int top)
    {
        int ink = 0;
        // Counts bright pixels in a band 8 to 34 pixels below each row's top, inset 4 pixels from
        // the column edges so that a neighbour's text is not counted.
        for (int y = top + 8; y < top + 34; ++y)
            for (int x = (int) (48 + column * cw) + 4; x < (int) (48 + (column + 1) * cw) - 4; ++x)
                ink += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
        return ink;
    };
    for (int column = 0; column < 24; ++column)
        for (int top : {13, 60})
            EXPECT_GT (inkIn (column, top), 4) << "column " << column;
}
