/*
 * Runs each tuning action against a freshly opened editor and checks it with one Ctrl+Z and one
 * Ctrl+Y. Each case starts from Rast with three offsets, so the result cannot be confused with the
 * start. Tuning captures the 24 step flags and the offsets together, and describe turns them into
 * text that gtest can print. The fixture also builds mouse events aimed at a given component and
 * sends key presses through the editor's keyPressed, so undo goes through the editor's own
 * shortcut handling. A second test checks the notices for a library load and for bytes that are
 * not a saved state.
 */
#include "../EditorTestSupport.h"
#include "StripCells.h"
#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "core/tuning/TuningLibrary.h"
#include "editor/UndoSupport.h"
#include "editor/detect/DetectPanel.h"
#include "editor/text/UiText.h"
#include "editor/tuning/TuningButton.h"

#include <gtest/gtest.h>

#include <functional>

// Every action that changes the tuning is one undo step that restores the steps and the offsets
// together, and one redo that brings both back.

namespace
{
// The part of the state that undo must restore as one unit; two Tunings are equal only if both the
// steps and the offsets match.
struct Tuning
{
    std::array<bool, 24> steps{};
    StepOffsets::Set offsets{};
    bool operator== (const Tuning& o) const { return steps == o.steps && offsets == o.offsets; }
};

// Used so that a failed comparison prints the difference: steps as 24 digits of 0 or 1, then each
// offset to one decimal, for example " 12.5".
std::string describe (const Tuning& t)
{
    std::string s = "steps ";
    for (bool on : t.steps)
        s += on ? '1' : '0';
    s += " offsets";
    for (float o : t.offsets)
        s += " " + juce::String (o, 1).toStdString();
    return s;
}

struct TuningUndo : editortest::EditorFixture
{
    Tuning now()
    {
        Tuning t;
        // A step counts as on when its raw degree value is above 0.5.
        for (int k = 0; k < 24; ++k)
            t.steps[(size_t) k] = raw (TuneParameters::degreeId (k)) > 0.5f;
        t.offsets = processor.stepOffsets.load();
        return t;
    }

    // The component c is both the event's target and its originator, as when the mouse is pressed
    // on c itself.
    juce::MouseEvent event (juce::Component& c, int x, int y, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> at ((float) x, (float) y);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), at,
                                 juce::Time::getCurrentTime(), 1, false);
    }

    // Goes through the editor, not the undo manager, so the shortcut mapping is part of what is
    // tested.
    void press (int key, juce::ModifierKeys mods) { editor->keyPressed (juce::KeyPress (key, mods, 0)); }
};

constexpr auto ctrl = juce::ModifierKeys::commandModifier;
} // namespace

TEST_F (TuningUndo, EachTuningActionIsOneStepForStepsAndOffsets)
{
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    struct Case
    {
        const char* what;
        std::function<void (TuneEditor&)> act;
    };
    const Case cases[] = {
        {"a Scala file",
         [&] (TuneEditor& e)
         {
             // An inline Scala text: four pitches, with the last one the octave 2/1.
             e.tuningButton->applyEntry (
                 {"Bayati-like", true, {}, "Bayati-like\n 4\n 145.0\n 300.0\n 498.0\n 2/1\n"});
         }},
        {"a library tuning",
         [&] (TuneEditor& e)
         {
             e.tuningButton->buildMenu(); // lists the library
             // The library entry after the first one; the second test shows that this is the
             // "Nearest of 53 commas" tuning.
             e.tuningButton->perform (TuningButton::firstLibraryItem + 1);
         }},
        {"the offsets reset", [&] (TuneEditor& e) { e.tuningButton->perform (TuningButton::resetItem); }},
        {"an offset drag",
         [&] (TuneEditor& e)
         {
             auto& strip = *e.scaleBar;
             strip.mouseDown (
                 event (strip, editortest::scaleColumnX (strip, 7), editortest::kScaleRowY, alt));
             // Five drags in 4 px steps, so a gesture made of several edits must still undo as one
             // step.
             for (int dy = 4; dy <= 20; dy += 4)
                 strip.mouseDrag (
                     event (strip, editortest::scaleColumnX (strip, 7), editortest::kScaleRowY - dy, alt));
             strip.mouseUp (
                 event (strip, editortest::scaleColumnX (strip, 7), editortest::kScaleRowY - 20, alt));
         }},
        {"wheel notches on one cell",
         [&] (TuneEditor& e)
         {
             auto& strip = *e.scaleBar;
             // Three wheel notches on the same cell, which must also add up to one step.
             for (int i = 0; i < 3; ++i)
                 strip.mouseWheelMove (
                     event (strip, editortest::scaleColumnX (strip, 14), editortest::kScaleRowY),
                     {0.0f, 0.25f, false, false, false});
         }},
        {"an offset reset by double-click",
         [&] (TuneEditor& e)
         {
             e.scaleBar->mouseDoubleClick (
                 event (*e.scaleBar, editortest::scaleColumnX (*e.scaleBar, 3), editortest::kScaleRowY));
         }},
        {"a maqam choice", [&] (TuneEditor& e)
         { e.maqamBox.setSelectedId (maqamIndexOf ("Kurd") + 1, juce::sendNotificationSync); }},
        {"a detected maqam applied with the singer's tuning",
         [&] (TuneEditor& e)
         {
             // A detection result built by hand: Bayati on root 2, with intonation given for two
             // steps.
             Detect::Result r;
             r.numCandidates = 1;
             auto& c = r.candidates[0];
             c.entries[0] = maqamIndexOf ("Bayati");
             c.numEntries = 1;
             c.root = 2;
             c.tuningHz = 440.0;
             const auto pattern = stepPattern (kMaqamat[(size_t) c.entries[0]]);
             std::copy (pattern.begin(), pattern.end(), c.stepEnabled);
             c.intonation[0] = {true, -1.0f, 900};
             c.intonation[3] = {true, 12.5f, 400};
             e.setDetecting (true);
             e.detectPanel->show (r);
             // With intonation turned on, apply also writes the singer's offsets, so both steps
             // and offsets change.
             e.detectPanel->withIntonation.setToggleState (true, juce::dontSendNotification);
             e.detectPanel->apply (0);
         }},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& e = openEditor();
        // A tuning with offsets of its own on Rast, from a state that cannot be mistaken for the result.
        e.maqamBox.setSelectedId (maqamIndexOf ("Rast") + 1, juce::sendNotificationSync);
        StepOffsets::Set start{};
        start[3] = 7.0f;
        start[7] = -4.0f;
        start[14] = 2.5f;
        processor.stepOffsets.store (start);
        // The setup is closed as a step and then removed from the history, so the first Ctrl+Z
        // undoes only the action.
        UndoSupport::closeStep (processor.apvts);
        processor.undoManager.clearUndoHistory();
        const auto before = now();

        c.act (e);
        const auto after = now();
        // Without a change, the undo check below would pass without testing anything.
        ASSERT_FALSE (after == before) << "the action changed nothing";

        press ('z', ctrl);
        // The describe strings are compared, not the Tuning values, so a failure shows which steps
        // or offsets differ.
        EXPECT_EQ (describe (now()), describe (before)) << "one Ctrl+Z restores the whole tuning";
        press ('y', ctrl);
        EXPECT_EQ (describe (now()), describe (after)) << "one Ctrl+Y brings it back";
        // Each case opens its own editor, so nothing carries over from one case to the next.
        closeEditor();
    }
}

// What happened is said: a tuning loaded from the library, and a file that was not a saved state.
TEST_F (TuningUndo, LoadsAndRefusalsAreSaid)
{
    UiLang::cache().store (1); // English
    auto& e = openEditor();
    // Gives the editor a full layout, so meterArea and the label's bounds have real values.
    e.setBounds (0, 0, 760, 506);
    EXPECT_FALSE (e.noticeLabel.isVisible());
    e.tuningButton->buildMenu();
    e.tuningButton->perform (TuningButton::firstLibraryItem + 1);
    EXPECT_TRUE (e.noticeLabel.isVisible());
    EXPECT_TRUE (e.noticeLabel.getText().startsWith ("Tuning loaded: Nearest of 53 commas"))
        << e.noticeLabel.getText();
    EXPECT_TRUE (e.meterArea().contains (e.noticeLabel.getBounds()));

    e.noticeLabel.setVisible (false);
    const juce::String notAState ("just some text, not a state");
    processor.setStateInformation (notAState.toRawUTF8(), (int) notAState.getNumBytesAsUTF8());
    // The refusal is shown only on the editor's next timer tick.
    e.timerCallback();
    EXPECT_TRUE (e.noticeLabel.isVisible());
    EXPECT_EQ (e.noticeLabel.getText(), UiText::get ("notice.notAState"));
    UiLang::cache().store (-1);
}
