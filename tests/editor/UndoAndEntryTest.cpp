/*
 * Tests undo grouping and typed entry in the editor. A knob drag, a step click and a maqam choice
 * must each form exactly one undo step. Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y reach the undo manager
 * through the editor's keyPressed. Text that does not parse as a number must leave a control's
 * value unchanged. Mouse and key events are built by hand and delivered directly, so no window or
 * message loop is needed.
 */
#include "EditorTestSupport.h"
#include "core/TuneParameters.h"
#include "editor/NumberEntry.h"

#include <gtest/gtest.h>

namespace
{
struct UndoAndEntry : editortest::EditorFixture
{
    // Builds a single-click event at a point in c's own coordinates, with c as both the event and
    // the originating component.
    juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at,
                                 juce::Time::getCurrentTime(), 1, false);
    }

    /** A drag upward on a knob, in several moves, as a hand does it. */
    void dragUp (juce::Slider& knob, float pixels)
    {
        // The drag starts at the knob's centre and moves up in five equal steps; for 60 px it goes
        // to −12, −24 … −60.
        const juce::Point<float> start (knob.getWidth() / 2.0f, knob.getHeight() / 2.0f);
        knob.mouseDown (mouseAt (knob, start));
        for (int i = 1; i <= 5; ++i)
            knob.mouseDrag (mouseAt (knob, start.translated (0.0f, -pixels * (float) i / 5.0f)));
        knob.mouseUp (mouseAt (knob, start.translated (0.0f, -pixels)));
    }

    void press (int key, juce::ModifierKeys mods) { editor->keyPressed (juce::KeyPress (key, mods, 0)); }

    // commandModifier is Ctrl on Windows and Linux and Cmd on macOS.
    static constexpr auto ctrl = juce::ModifierKeys::commandModifier;
};
} // namespace

TEST_F (UndoAndEntry, AKnobDragAndAStepClickAreOneUndoStepEach)
{
    auto& e = openEditor();
    setPlain (TuneParameters::amount, 30.0f);
    // The setup write is closed off and the history cleared, so the first undo reaches the click
    // and the second reaches the drag.
    UndoSupport::closeStep (processor.apvts);
    processor.undoManager.clearUndoHistory();

    dragUp (e.amountKnob, 60.0f);
    const float dragged = raw (TuneParameters::amount);
    ASSERT_GT (dragged, 35.0f) << "the drag moved the knob";

    // A click on step 1 of the scale row (a quarter tone, off at the defaults).
    const bool stepBefore = raw ("s1") > 0.5f;
    // x = 48 + 1.5·688/24 = 91, the middle of the second of 24 columns that span 688 px from x =
    // 48.
    e.scaleBar->mouseDown (mouseAt (*e.scaleBar, {48.0f + 1.5f * 688.0f / 24.0f, 80.0f}));
    ASSERT_NE (raw ("s1") > 0.5f, stepBefore);

    press ('z', ctrl);
    EXPECT_EQ (raw ("s1") > 0.5f, stepBefore) << "undo: the click";
    // Undoing the click leaves the drag in place.
    EXPECT_FLOAT_EQ (raw (TuneParameters::amount), dragged);
    press ('z', ctrl);
    EXPECT_FLOAT_EQ (raw (TuneParameters::amount), 30.0f) << "undo: the whole drag at once";
    // The knob follows the parameter back without a timer tick.
    EXPECT_FLOAT_EQ ((float) e.amountKnob.getValue(), 30.0f);

    press ('z', ctrl | juce::ModifierKeys::shiftModifier);
    EXPECT_FLOAT_EQ (raw (TuneParameters::amount), dragged) << "redo with Ctrl+Shift+Z";
    press ('y', ctrl);
    EXPECT_NE (raw ("s1") > 0.5f, stepBefore) << "redo with Ctrl+Y";

    // Plain keys are not taken.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z', {}, 0)));
}

TEST_F (UndoAndEntry, AMaqamChoiceIsOneUndoStep)
{
    auto& e = openEditor();
    std::vector<float> before;
    for (int k = 0; k < 24; ++k)
        before.push_back (raw (TuneParameters::degreeId (k)));
    const float maqamBefore = raw (TuneParameters::maqam);
    processor.undoManager.clearUndoHistory();

    e.maqamBox.setSelectedId (1, juce::sendNotificationSync); // the first entry, Rast
    ASSERT_NE (raw (TuneParameters::maqam), maqamBefore);

    press ('z', ctrl);
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ (raw (TuneParameters::degreeId (k)), before[(size_t) k]) << "step " << k;
    EXPECT_EQ (raw (TuneParameters::maqam), maqamBefore);
    e.timerCallback();
    EXPECT_EQ (e.maqamBox.getSelectedId(), (int) maqamBefore + 1) << "the box follows the undo";
}

TEST_F (UndoAndEntry, TextThatIsNotANumberKeepsTheValue)
{
    auto& e = openEditor();
    setPlain (TuneParameters::tuning, 432.0f);
    struct Case
    {
        const char* typed;
        float expectedHz;
    };
    // Text that does not parse, including digits split by other characters such as "43-8", keeps
    // the value; the shown format "A4 438.5 Hz" parses back, and "500" gives 466, the top of the
    // range.
    for (auto& c : {Case{"abc", 432.0f}, Case{"", 432.0f}, Case{"Hz", 432.0f}, Case{"4x5", 432.0f},
                    Case{"1.2.3", 432.0f}, Case{"436.5 Hz", 436.5f}, Case{"442", 442.0f}, Case{"abc", 442.0f},
                    Case{"43-8", 442.0f}, Case{"43 8 Hz", 442.0f}, Case{"A4 438.5 Hz", 438.5f},
                    Case{"A4", 438.5f}, Case{"500", 466.0f}})
    {
        // The typed text goes through getValueFromText, as the slider's text box does, then
        // through setValue.
        e.tuningSlider.setValue (e.tuningSlider.getValueFromText (c.typed), juce::sendNotificationSync);
        EXPECT_NEAR (raw (TuneParameters::tuning), c.expectedHz, 0.05f) << "typed \"" << c.typed << "\"";
    }
    // The same for the knobs' text boxes.
    setPlain (TuneParameters::amount, 70.0f);
    EXPECT_NEAR (e.amountKnob.getValueFromText ("abc"), 70.0, 1e-3);
    EXPECT_NEAR (e.amountKnob.getValueFromText ("25 %"), 25.0, 1e-3);
    // The Mix bar shows its name before the value, in either language.
    setPlain (TuneParameters::mix, 80.0f);
    for (bool english : {true, false})
    {
        UiLang::cache().store (english ? 1 : 0);
        // applyLanguage re-reads the cached language, so the Mix bar texts switch without
        // reopening the editor.
        e.applyLanguage();
        // The shown text must parse back to the same value in either language.
        EXPECT_NEAR (e.mixSlider.getValueFromText (e.mixSlider.getTextFromValue (55.0)), 55.0, 1e-3);
        EXPECT_NEAR (e.mixSlider.getValueFromText ("abc"), 80.0, 1e-3);
    }
}
