#include "EditorTestSupport.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "editor/ArabicText.h"
#include "editor/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>

using editortest::colourNear;

namespace
{
struct EditorDrawing : editortest::EditorFixture
{
    /** Columns of row y whose pixel is exactly c. */
    static std::vector<int> columnsOf (const juce::Image& image, int y, juce::Colour c, int fromX, int toX)
    {
        std::vector<int> xs;
        for (int x = fromX; x < toX; ++x)
            if (image.getPixelAt (x, y) == c)
                xs.push_back (x);
        return xs;
    }
};

const juce::Colour kNeedleGreen{0xff45d29a};
} // namespace

TEST_F (EditorDrawing, NeedlePositionAndColour)
{
    // The meter's design frame (736 x 176) maps onto the meter area, 1:1 in height: the centre at design
    // x 368, the ends at 40 and 696. Row 86 crosses the needle above the curve and the end ticks.
    struct Case
    {
        float cents;
        bool voiced;
        float u; ///< design x
        juce::Colour colour;
    };
    const Case cases[] = {
        {-120.0f, true, 40.0f, kBlue},       {-50.0f, true, 204.0f, kBlue},
        {0.0f, true, 368.0f, kNeedleGreen},  {5.0f, true, 384.4f, kNeedleGreen},
        {-7.9f, true, 342.1f, kNeedleGreen}, {8.0f, true, 394.24f, kBlue},
        {100.0f, true, 696.0f, kBlue},       {250.0f, true, 696.0f, kBlue},
        {0.0f, false, 368.0f, kBlueDim},     {5.0f, false, 384.4f, kBlueDim},
    };
    auto& e = openEditor();
    const auto meter = e.meterArea().toFloat();
    ASSERT_EQ (meter.getHeight(), 176.0f);
    for (auto& c : cases)
    {
        const float x = meter.getX() + c.u * meter.getWidth() / 736.0f;
        processor.readoutVoiced = c.voiced;
        e.smoothedCents = c.cents;
        const auto image = render();
        const auto xs = columnsOf (image, 86, c.colour, 20, e.getWidth() - 20);
        ASSERT_FALSE (xs.empty()) << c.cents << " cents: no needle in " << c.colour.toDisplayString (true);
        EXPECT_GE (xs.front(), (int) std::floor (x - 2.0f)) << c.cents << " cents";
        EXPECT_LE (xs.back(), (int) std::ceil (x + 2.0f)) << c.cents << " cents";
        EXPECT_LE (xs.back() - xs.front(), 4) << c.cents << " cents";
        // The glow and the needle span rows 82 to 140; the meter background is right beside them.
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) x, 84), c.colour, 0));
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) x, 138), c.colour, 0));
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) x, 78), juce::Colour (0xff080a0e), 0));
        EXPECT_TRUE (colourNear (image.getPixelAt ((int) x + 6, 86), juce::Colour (0xff080a0e), 0));
    }
}

TEST_F (EditorDrawing, NoteTextOnlyWhenVoicedWithATarget)
{
    auto& e = openEditor();
    const auto box = TuneEditor::noteBoxIn (e.meterArea().toFloat()).toNearestInt().reduced (2);
    auto brightInNoteBox = [&]
    {
        const auto image = render();
        int bright = 0;
        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return bright;
    };
    struct Case
    {
        bool voiced;
        int pitch;
        bool text;
    };
    for (auto& c : {Case{true, 18, true}, Case{true, INT32_MIN, false}, Case{false, 18, false},
                    Case{true, 7, true}, Case{true, -3, true}})
    {
        processor.readoutVoiced = c.voiced;
        processor.readoutPitch = c.pitch;
        EXPECT_EQ (brightInNoteBox() > 10, c.text) << "voiced " << c.voiced << ", pitch " << c.pitch;
    }
}

TEST_F (EditorDrawing, KeyboardLightsTheEvenStepsFromTheRoot)
{
    // Keyboard (534, 254, 330, 92): white keys 47.1 wide, black keys down to y 311.
    auto& e = openEditor();
    ASSERT_EQ (e.keyboardArea(), juce::Rectangle<int> (534, 254, 330, 92));
    const juce::Colour lit (0xff0173ca), whiteOff (0xff123044), blackOff (0xff0c2032);
    const float kw = 330.0f / 7.0f;
    const int whiteOf[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    const float blackBoundary[12] = {0, 1, 0, 2, 0, 0, 4, 0, 5, 0, 6, 0};
    auto keyPixel = [&] (const juce::Image& image, int semitone)
    {
        if (whiteOf[semitone] >= 0)
            return image.getPixelAt ((int) (534 + (whiteOf[semitone] + 0.5f) * kw), 330);
        return image.getPixelAt ((int) (534 + blackBoundary[semitone] * kw), 290);
    };

    struct Case
    {
        int rootId;
        std::vector<int> steps;
        std::vector<int> litSemitones;
    };
    const Case cases[] = {
        {3, {0}, {2}},                                    // root D, step 0: D
        {3, {0, 20}, {2, 0}},                             // step 20 is ten semitones above D: C
        {3, {1, 3, 5, 7, 21, 23}, {}},                    // quarter tones never light a key
        {1, {2, 6, 14}, {1, 3, 7}},                       // root C: C#, D#, G
        {12, {0, 2, 22}, {11, 0, 10}},                    // root B wraps around
        {5, {2, 6, 10, 13, 16, 20, 23}, {5, 7, 9, 0, 2}}, // the default Sikah steps on root E
    };
    for (auto& c : cases)
    {
        e.rootBox.setSelectedId (c.rootId, juce::sendNotificationSync);
        setSteps ({});
        for (int k : c.steps)
            setPlain (TuneParameters::degreeId (k), 1.0f);
        const auto image = render();
        for (int semitone = 0; semitone < 12; ++semitone)
        {
            const bool expectLit =
                std::find (c.litSemitones.begin(), c.litSemitones.end(), semitone) != c.litSemitones.end();
            const auto expected = expectLit ? lit : (whiteOf[semitone] >= 0 ? whiteOff : blackOff);
            EXPECT_TRUE (colourNear (keyPixel (image, semitone), expected, 0))
                << "root id " << c.rootId << ", semitone " << semitone;
        }
    }
}

TEST_F (EditorDrawing, GoldArcOnlyOnTheCorrectionKnob)
{
    auto& e = openEditor();
    // Top of each knob's arc track: radius R - 1 straight above the centre.
    auto topOfTrack = [&] (juce::Slider& knob, const juce::Image& image)
    {
        const auto layout = knob.getLookAndFeel().getSliderLayout (knob);
        const auto bounds = layout.sliderBounds.toFloat().reduced (4.0f) + knob.getPosition().toFloat();
        const float radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f;
        return image.getPixelAt ((int) bounds.getCentreX(), (int) (bounds.getCentreY() - radius + 1.0f));
    };

    struct Case
    {
        float amount, vibrato, speed;
        bool amountArc;
    };
    for (auto& c : {Case{100.0f, 100.0f, 100.0f, true}, Case{60.0f, 100.0f, 100.0f, true},
                    Case{0.0f, 100.0f, 100.0f, false}, Case{40.0f, 100.0f, 100.0f, false}})
    {
        setPlain (TuneParameters::amount, c.amount);
        setPlain (TuneParameters::vibrato, c.vibrato);
        setPlain (TuneParameters::speed, c.speed);
        const auto image = render();
        // The top lies at half the sweep: the arc reaches it once the knob is past 50 %.
        EXPECT_EQ (colourNear (topOfTrack (e.amountKnob, image), kYellow, 24), c.amountArc)
            << "amount " << c.amount;
        EXPECT_FALSE (colourNear (topOfTrack (e.vibratoKnob, image), kBlue, 40));
        EXPECT_FALSE (colourNear (topOfTrack (e.speedKnob, image), kBlue, 40));
    }
}

TEST_F (EditorDrawing, BackgroundPanelGradientAndDividers)
{
    openEditor();
    const auto image = render();

    EXPECT_TRUE (colourNear (image.getPixelAt (2, 2), kBg, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (757, 230), kBg, 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (30, 200), juce::Colour (0xff080a0e), 0)) << "meter background";

    // Vertical gradient down the panel, read in the gap left of the first divider (x 124..127).
    const auto top = kPanel.brighter (0.06f), bottom = kPanel.darker (0.1f);
    for (int y : {240, 280, 309, 340, 375})
    {
        const float t = ((float) y + 0.5f - 234.0f) / 150.0f;
        EXPECT_TRUE (colourNear (image.getPixelAt (125, y), top.interpolatedWith (bottom, t), 2))
            << "y " << y;
    }
    EXPECT_GT (image.getPixelAt (125, 240).getBrightness(), image.getPixelAt (125, 375).getBrightness());

    // Dividers: dark then light, one pixel each, from panel top + 14 to bottom - 14.
    for (int y : {249, 300, 368})
    {
        EXPECT_TRUE (colourNear (image.getPixelAt (128, y), kDivDark, 0)) << "y " << y;
        EXPECT_TRUE (colourNear (image.getPixelAt (129, y), kDivLight, 0)) << "y " << y;
        EXPECT_TRUE (colourNear (image.getPixelAt (405, y), kDivDark, 0)) << "y " << y;
        EXPECT_TRUE (colourNear (image.getPixelAt (406, y), kDivLight, 0)) << "y " << y;
        EXPECT_FALSE (colourNear (image.getPixelAt (127, y), kDivDark, 0)) << "y " << y;
        EXPECT_FALSE (colourNear (image.getPixelAt (407, y), kDivLight, 0)) << "y " << y;
    }
    EXPECT_FALSE (colourNear (image.getPixelAt (128, 240), kDivDark, 0)) << "dividers start 14 below the top";

    // Keyboard background in its corner gap, and the combo box field.
    EXPECT_TRUE (colourNear (image.getPixelAt (534, 300), juce::Colour (0xff07101a), 0));
    EXPECT_TRUE (colourNear (image.getPixelAt (550, 367), kField, 0));
}

// The whole editor at its defaults, compared with the committed image. To regenerate after an
// intended change of the drawing, run this test with MIRVANE_REGENERATE_GOLDEN=1 and commit
// tests/editor/golden/editor_defaults.png. The render of each run is kept in the build tree
// (tests/editor-artefacts/editor_defaults_actual.png).
TEST_F (EditorDrawing, GoldenImageAtDefaults)
{
    ASSERT_TRUE (juce::File (editortest::kFontFolder).getChildFile ("DejaVuSans.ttf").existsAsFile())
        << "the golden image needs DejaVu Sans (Debian package fonts-dejavu-core)";
    UiLang::cache().store (1); // English
    openEditor();
    editortest::expectMatchesGolden (render(), "editor_defaults");
}

TEST_F (EditorDrawing, TextsFitTheirBoxesInBothLanguages)
{
    // A label squeezes or cuts text that is wider than its box; none of ours may need that.
    auto& e = openEditor();
    auto fits = [] (const juce::Label& label, const juce::String& text)
    {
        const auto border = label.getBorderSize();
        const float room = (float) (label.getWidth() - border.getLeftAndRight());
        return label.getFont().getStringWidthFloat (text) <= room;
    };
    for (bool english : {false, true})
    {
        UiLang::cache().store (english ? 1 : 0);
        e.applyLanguage();
        for (auto* label : {&e.titleLabel, &e.versionLabel, &e.correctionLabel, &e.vibratoLabel,
                            &e.speedLabel, &e.naturalLabel, &e.rootLabel, &e.scaleLabel})
            EXPECT_TRUE (fits (*label, label->getText())) << label->getText();
        // Button texts on one line: a wrapped Arabic text would put its words in the wrong order.
        for (auto* button : {&e.lowLatencyButton, &e.languageButton})
        {
            const auto font = e.getLookAndFeel().getTextButtonFont (*button, button->getHeight());
            const float room = (float) button->getWidth() -
                               2.0f * juce::jmin (8.0f, 2.0f + button->getHeight() * 0.45f / 2.0f);
            EXPECT_LE (font.getStringWidthFloat (button->getButtonText()) * 0.7f, room)
                << button->getButtonText();
        }
    }

    // The maqam box's text label: every entry name, as drawn, in either language.
    auto* boxLabel = dynamic_cast<juce::Label*> (e.maqamBox.getChildComponent (0));
    ASSERT_NE (boxLabel, nullptr);
    EXPECT_FLOAT_EQ (boxLabel->getFont().getHeight(), 15.0f);
    EXPECT_EQ (boxLabel->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (boxLabel->getBounds(), juce::Rectangle<int> (10, 1, 330 - 26, 26 - 2));
    for (const auto& entry : kMaqamat)
        for (const char* name : {entry.nameAr, entry.nameEn})
        {
            const auto shown = ArabicText::forDisplay (juce::String::fromUTF8 (name));
            EXPECT_TRUE (fits (*boxLabel, shown)) << name;
        }
}

TEST_F (EditorDrawing, KnobPointersFollowTheirRotaryRanges)
{
    auto& e = openEditor();
    const float pi = juce::MathConstants<float>::pi;
    const juce::Colour pointer (0xff8bd0e0);
    struct Case
    {
        juce::Slider* knob;
        const char* parameter;
        float value, angle; // angle clockwise from twelve o'clock
    };
    const Case cases[] = {
        {&e.amountKnob, TuneParameters::amount, 0.0f, 5 * pi / 4},
        {&e.amountKnob, TuneParameters::amount, 100.0f, 11 * pi / 4},
        {&e.amountKnob, TuneParameters::amount, 50.0f, 2 * pi},
        {&e.vibratoKnob, TuneParameters::vibrato, 0.0f, 0.0f},
        {&e.vibratoKnob, TuneParameters::vibrato, 100.0f, 3 * pi / 2},
        {&e.speedKnob, TuneParameters::speed, 0.0f, 5 * pi / 4},
        {&e.speedKnob, TuneParameters::speed, 100.0f, 11 * pi / 4},
        {&e.naturalKnob, TuneParameters::natural, 0.0f, 5 * pi / 4},
        {&e.naturalKnob, TuneParameters::natural, 100.0f, 11 * pi / 4},
    };
    for (auto& c : cases)
    {
        setPlain (c.parameter, c.value);
        const auto image = render();
        const auto bounds =
            c.knob->getLookAndFeel().getSliderLayout (*c.knob).sliderBounds.toFloat().reduced (4.0f) +
            c.knob->getPosition().toFloat();
        const float bodyRadius = juce::jmin (bounds.getWidth(), bounds.getHeight()) / 2.0f - 6.0f;
        const float r = 0.67f * bodyRadius;
        const auto at = [&] (float angle)
        {
            return image.getPixelAt ((int) std::floor (bounds.getCentreX() + r * std::sin (angle)),
                                     (int) std::floor (bounds.getCentreY() - r * std::cos (angle)));
        };
        EXPECT_TRUE (colourNear (at (c.angle), pointer, 40)) << c.parameter << " = " << c.value;
        EXPECT_FALSE (colourNear (at (c.angle + pi / 2), pointer, 60)) << c.parameter << " = " << c.value;
    }
}
