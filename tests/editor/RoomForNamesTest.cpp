#include "EditorTestSupport.h"
#include "core/PitchNames.h"
#include "editor/ArabicText.h"
#include "editor/CentsScaleBar.h"
#include "editor/EditorFont.h"
#include "editor/tuning/StepOffsetCells.h"

#include <gtest/gtest.h>

// The Arabic degree names at the editor's default size: in the strip's cells and in the meter's note box.

namespace
{
struct RoomForNames : editortest::EditorFixture
{
    /** The widest word of a name as drawn (each word of a traditional name has a line of its own). */
    static float widestWord (const juce::String& name, const juce::Font& font)
    {
        juce::StringArray words;
        words.addTokens (name, " ", "");
        float widest = 0.0f;
        for (const auto& word : words)
            widest = juce::jmax (widest, font.getStringWidthFloat (ArabicText::forDisplay (word)));
        return widest;
    }
};
} // namespace

TEST_F (RoomForNames, EveryDegreeNameFitsItsCellWithAMargin)
{
    auto& strip = *openEditor().scaleBar;
    const auto font = editorFont (CentsScaleBar::nameHeight);
    for (int root = 0; root < 12; ++root)
        for (int column = 0; column < 24; ++column)
        {
            const auto name = CentsScaleBar::columnName (column, root, true);
            const auto cell = strip.cellArea (column, true);
            const float width = widestWord (name, font);
            SCOPED_TRACE (name);
            // Narrowed by a tenth at the most, with at least 2 px to either edge of the cell.
            EXPECT_LE (0.9f * width, StepOffsetCells::nameArea (cell, 0.0f).getWidth());
            EXPECT_GE (StepOffsetCells::nameArea (cell, 0.0f).getX() - cell.getX(), 2.0f);
            // Beside an offset's tick, narrowed to three quarters at the most.
            EXPECT_LE (0.75f * width, StepOffsetCells::nameArea (cell, 20.0f).getWidth());
        }
}

TEST_F (RoomForNames, TheOffsetMarkNeverTouchesTheDegreeName)
{
    // Every step on, with an offset, and drawn: the tick's column holds nothing but the cell and the tick,
    // and the names' lines end above the value line.
    auto& strip = *openEditor().scaleBar;
    setSteps ({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    StepOffsets::Set offsets{};
    for (size_t k = 0; k < offsets.size(); ++k)
        offsets[k] = k % 2 == 0 ? 25.0f : -25.0f;
    processor.stepOffsets.store (offsets);

    for (const int root : {0, 2, 5, 7, 10})
    {
        setPlain ("root", (float) root);
        const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
        for (int column = 0; column < 24; ++column)
        {
            const auto cell = strip.cellArea (column, true);
            const auto tick = StepOffsetCells::tickColumn (cell);
            const float tickY = cell.getCentreY() - offsets[(size_t) column] / StepOffsets::maxCents * 14.0f;
            // The cell's own colour, from the middle of its left edge (a name keeps its margin).
            const auto fill = image.getPixelAt ((int) cell.getX() + 1, (int) cell.getCentreY());
            int touched = 0;
            for (int y = (int) cell.getY() + 4; y < (int) cell.getBottom() - 4; ++y)
            {
                if (std::abs ((float) y + 0.5f - tickY) < 2.0f)
                    continue; // the tick itself
                for (int x = (int) std::ceil (tick.getX()); x < (int) tick.getRight(); ++x)
                    touched += editortest::channelDistance (image.getPixelAt (x, y), fill) > 12 ? 1 : 0;
            }
            EXPECT_EQ (touched, 0) << "root " << root << ", column " << column << ": "
                                   << CentsScaleBar::columnName (column, root, true);

            const auto names = StepOffsetCells::nameArea (cell, offsets[(size_t) column]);
            EXPECT_LE (names.getBottom(), StepOffsetCells::valueLine (cell).getY());
            const auto lines =
                juce::StringArray::fromTokens (CentsScaleBar::columnName (column, root, true), " ", "");
            EXPECT_LE (12.0f * (float) lines.size(), names.getHeight()) << "column " << column;
        }
    }
    editortest::savePng (strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f),
                         editortest::artefactFolder().getChildFile ("strip_offsets_arabic.png"));
}

TEST_F (RoomForNames, TheLongestRegisterNameLeavesRoomInTheNoteBox)
{
    const auto& e = openEditor();
    const auto box = TuneEditor::noteBoxIn (e.meterArea().toFloat());
    float widest = 0.0f;
    juce::String widestName;
    for (int pitch = -48; pitch <= 72; ++pitch)
    {
        const auto name = ArabicText::forDisplay (PitchNames::arabic (pitch, true));
        const float width = TuneEditor::noteFont().getStringWidthFloat (name);
        if (width > widest)
        {
            widest = width;
            widestName = name;
        }
    }
    // Drawn at its full width (never narrowed) with a tenth of the box free on each side.
    EXPECT_LE (widest + 0.2f * box.getWidth(), box.getWidth()) << widestName;
}
