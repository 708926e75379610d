#include "../EditorTestSupport.h"
#include "StripCells.h"
#include "core/TuneParameters.h"
#include "core/tuning/TuningLibrary.h"
#include "editor/ArabicText.h"
#include "editor/CentsScaleBar.h"
#include "editor/tuning/TuningButton.h"
#include "editor/tuning/TuningTexts.h"

#include <gtest/gtest.h>

// Offsets on the step strip, and the Tuning button's menu.

namespace
{
struct StripWithOffsets : ::testing::Test
{
    StripWithOffsets()
    {
        for (auto* bar : {&plain, &withOffsets})
            bar->setBounds (0, 0, 736, 102);
        withOffsets.setOffsets (&processor.stepOffsets);
    }

    juce::MouseEvent event (int x, int y, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> at ((float) x, (float) y);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &withOffsets, &withOffsets, juce::Time::getCurrentTime(),
                                 at, juce::Time::getCurrentTime(), 1, false);
    }

    static juce::Image render (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f)
            .convertedToFormat (juce::Image::RGB);
    }

    /** Bounding box of the pixels that differ between two images of the same size (empty if none). */
    static juce::Rectangle<int> changedArea (const juce::Image& a, const juce::Image& b)
    {
        juce::Rectangle<int> box;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1)
                                        : box.getUnion (juce::Rectangle<int> (x, y, 1, 1));
        return box;
    }

    float offset (int step) { return processor.stepOffsets.load()[(size_t) step]; }
    bool stepOn (int step)
    {
        return processor.apvts.getRawParameterValue (TuneParameters::degreeId (step))->load() > 0.5f;
    }

    editortest::ScopedTestHome testHome;
    TuneProcessor processor;
    CentsScaleBar plain{processor.apvts, [] { return 2; }};
    CentsScaleBar withOffsets{processor.apvts, [] { return 2; }};
};

} // namespace

// With every offset at 0 the strip is exactly today's; an offset changes only its own scale cell, with a
// tick above the middle for a raised step (below for a lowered one) and the signed value.
TEST_F (StripWithOffsets, OffsetsShowOnlyInTheirCells)
{
    EXPECT_TRUE (changedArea (render (plain), render (withOffsets)).isEmpty());

    processor.stepOffsets.storeOne (7, -10.0);
    processor.stepOffsets.storeOne (14, 25.5);
    const auto image = render (withOffsets);
    const auto changed = changedArea (render (plain), image);
    const int cell7 = 48 + (int) (28.67 * 7), cell14 = 48 + (int) (28.67 * 14);
    EXPECT_GE (changed.getX(), cell7) << changed.toString();
    EXPECT_LE (changed.getRight(), cell14 + 30) << changed.toString();
    EXPECT_GE (changed.getY(), 60) << changed.toString();

    // Ticks: 14 px from the middle at 50 cents, at the cell's right edge.
    const float middle = 60.0f + 41.0f / 2.0f;
    const juce::Colour mark (0xffd99a3a);
    const int tickX7 = (int) (48 + 28.67 * 8 - 1.0 - 3.0), tickX14 = (int) (48 + 28.67 * 15 - 1.0 - 3.0);
    EXPECT_TRUE (editortest::colourNear (image.getPixelAt (tickX7, (int) (middle + 2.8f)), mark, 40));
    EXPECT_TRUE (editortest::colourNear (image.getPixelAt (tickX14, (int) (middle - 7.14f)), mark, 40));

    // The strip in the editor: the golden defaults with these offsets, left for the eye.
    editortest::savePng (image, editortest::artefactFolder().getChildFile ("strip_with_offsets.png"));
}

// Alt-drag, the wheel and double-click edit the offset of the cell under the mouse; a plain click still
// flips the step, an offset edit never does.
TEST_F (StripWithOffsets, EditingOnTheScaleCells)
{
    const bool before = stepOn (5);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    withOffsets.mouseDown (event (editortest::scaleColumnX (withOffsets, 5), editortest::kScaleRowY, alt));
    withOffsets.mouseDrag (event (editortest::scaleColumnX (withOffsets, 5), editortest::kScaleRowY - 20,
                                  alt)); // 20 px up: +10 cents
    EXPECT_FLOAT_EQ (offset (5), 10.0f);
    const auto shift =
        juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier);
    withOffsets.mouseDrag (event (editortest::scaleColumnX (withOffsets, 5), editortest::kScaleRowY - 18,
                                  shift)); // 2 px down, fine: -0.1
    EXPECT_FLOAT_EQ (offset (5), 9.9f);
    withOffsets.mouseDrag (event (editortest::scaleColumnX (withOffsets, 5), editortest::kScaleRowY + 400,
                                  alt)); // far down: clamped
    EXPECT_FLOAT_EQ (offset (5), -50.0f);
    withOffsets.mouseUp (
        event (editortest::scaleColumnX (withOffsets, 5), editortest::kScaleRowY + 400, alt));
    EXPECT_EQ (stepOn (5), before);

    juce::MouseWheelDetails notch{0.0f, 0.25f, false, false, false};
    withOffsets.mouseWheelMove (event (editortest::scaleColumnX (withOffsets, 9), editortest::kScaleRowY),
                                notch);
    withOffsets.mouseWheelMove (event (editortest::scaleColumnX (withOffsets, 9), editortest::kScaleRowY),
                                notch);
    withOffsets.mouseWheelMove (event (editortest::scaleColumnX (withOffsets, 9), editortest::kScaleRowY,
                                       juce::ModifierKeys (juce::ModifierKeys::shiftModifier)),
                                {0.0f, -0.25f, false, false, false});
    EXPECT_FLOAT_EQ (offset (9), 1.9f);
    withOffsets.mouseWheelMove (event (editortest::scaleColumnX (withOffsets, 9), 30),
                                notch); // the bypass row: not an offset
    EXPECT_FLOAT_EQ (offset (9), 1.9f);

    withOffsets.mouseDoubleClick (event (editortest::scaleColumnX (withOffsets, 9), editortest::kScaleRowY));
    EXPECT_EQ (offset (9), 0.0f);
    EXPECT_EQ (offset (5), -50.0f);

    withOffsets.mouseDown (event (editortest::scaleColumnX (withOffsets, 5), editortest::kScaleRowY));
    EXPECT_NE (stepOn (5), before);
}

// The menu offers loading, saving, the library (presets and the user's files), the folder and the reset;
// a library entry imports, a broken one says why and changes nothing.
TEST_F (StripWithOffsets, TuningMenuAppliesLibraryEntriesAndReset)
{
    UiLang::setEnglish (true);
    TuningButton button (processor);
    juce::String problem;
    button.showProblem = [&] (const juce::String& title, const juce::String& message)
    { problem = title + ": " + message; };

    TuningLibrary::folder().createDirectory();
    TuningLibrary::folder().getChildFile ("Broken.scl").replaceWithText ("Broken\n 2\n 300.0\n 3/2\n");
    TuningLibrary::folder()
        .getChildFile ("My Rast.scl")
        .replaceWithText ("My Rast\n 3\n 9/8\n 340.0\n 2/1\n");

    juce::StringArray items;
    const auto menu = button.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (items.joinIntoString ("|"),
               "1 Load .scl file...|2 Save as .scl file...|0 Library|100 Quarter-tone grid (24 equal)|"
               "101 Nearest of 53 commas (53 equal)|102 Broken|103 My Rast|3 Open the tunings folder|0 |"
               "4 Reset offsets|5 " +
                   TuningTexts::english (TuningTexts::Id::editHint))
        << items.joinIntoString ("\n");

    bool changed = false;
    button.onTuningChanged = [&] { changed = true; };
    button.perform (103);
    EXPECT_TRUE (changed);
    EXPECT_TRUE (stepOn (0) && stepOn (4) && stepOn (7) && !stepOn (2));
    EXPECT_FLOAT_EQ (offset (7), -10.0f);

    changed = false;
    const auto offsetsBefore = processor.stepOffsets.load();
    button.perform (102);
    EXPECT_FALSE (changed);
    EXPECT_EQ (problem,
               "The scale file was not loaded: line 4: the last pitch, \"3/2\" (701.955 cents), must be "
               "the octave 2/1");
    EXPECT_EQ (processor.stepOffsets.load(), offsetsBefore);

    button.perform (101);
    for (int k = 0; k < 24; ++k)
        EXPECT_TRUE (stepOn (k));
    EXPECT_FLOAT_EQ (offset (2), -9.4f); // 100 cents: the nearest comma is the 4th, 90.566 cents
    button.perform (TuningButton::resetItem);
    EXPECT_EQ (processor.stepOffsets.load(), StepOffsets::Set{});

    UiLang::setEnglish (false);
    button.buildMenu();
    button.perform (102);
    EXPECT_TRUE (ArabicText::hasRightToLeft (problem)) << problem;
}

// Every new text exists in both languages; every refusal has an Arabic wording that names the line.
TEST (TuningTexts, EveryTextInBothLanguages)
{
    using Id = TuningTexts::Id;
    for (int i = (int) Id::button; i <= (int) Id::chooseToSave; ++i)
    {
        EXPECT_FALSE (TuningTexts::english ((Id) i).isEmpty()) << i;
        EXPECT_TRUE (ArabicText::hasRightToLeft (TuningTexts::arabic ((Id) i))) << i;
    }
    using Code = Scala::Error::Code;
    for (int c = (int) Code::tooLarge; c <= (int) Code::unreadable; ++c)
    {
        const Scala::Error error{(Code) c, 7, "3/0", 5, "1/1"};
        const auto ar = TuningTexts::arabicErrorMessage (error);
        EXPECT_TRUE (ArabicText::hasRightToLeft (ar)) << c;
        EXPECT_FALSE (error.message().empty()) << c;
        if (error.message().find ("line 7") != std::string::npos)
            EXPECT_TRUE (ar.contains ("7")) << c;
    }
}

namespace
{
class TuningInEditor : public editortest::EditorFixture
{
};
} // namespace

// The button sits in the strip's label column above "Bypass", over nothing but that empty corner, and
// speaks the interface language.
TEST_F (TuningInEditor, ButtonPlaceAndLanguage)
{
    auto& e = openEditor();
    ASSERT_NE (e.tuningButton, nullptr);
    EXPECT_EQ (e.tuningButton->getBounds(), juce::Rectangle<int> (13, 392, 45, 18));
    EXPECT_EQ (e.tuningButton->getParentComponent(), &e);
    EXPECT_TRUE (e.tuningButton->isVisible());
    const auto strip = e.scaleBar->getBounds();
    EXPECT_LE (e.tuningButton->getRight(), strip.getX() + CentsScaleBar::labelWidth);
    for (auto* other : e.getChildren())
        if (other != e.tuningButton.get() && other != e.scaleBar.get())
            EXPECT_FALSE (other->getBounds().intersects (e.tuningButton->getBounds())) << other->getName();

    EXPECT_EQ (e.tuningButton->getButtonText(),
               ArabicText::forDisplay (TuningTexts::arabic (TuningTexts::Id::button)));
    e.languageButton.onClick();
    EXPECT_EQ (e.tuningButton->getButtonText(), "Tuning");
    const auto font = juce::LookAndFeel::getDefaultLookAndFeel().getTextButtonFont (*e.tuningButton, 18);
    EXPECT_LE (font.getStringWidthFloat ("Tuning"), 45.0f - 4.0f);
}
