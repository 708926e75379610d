#include "../EditorTestSupport.h"
#include "core/TuneParameters.h"
#include "editor/text/UiText.h"

#include <gtest/gtest.h>

// The header's MIDI Targets switch: bound to its parameter both ways, one undo step a click, its texts in
// both languages, and a place that takes nothing from another control.

namespace
{
struct MidiTargetsSwitch : editortest::EditorFixture
{
    bool on() { return raw (TuneParameters::midiTargets) > 0.5f; }
};
} // namespace

TEST_F (MidiTargetsSwitch, AClickSwitchesTheParameterAndCtrlZTakesItBack)
{
    auto& e = openEditor();
    auto& button = *e.midiTargetsButton;
    ASSERT_FALSE (on());
    EXPECT_FALSE (button.getToggleState());
    processor.undoManager.clearUndoHistory();

    button.setToggleState (true, juce::sendNotificationSync); // what a click does
    EXPECT_TRUE (on());
    e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    EXPECT_FALSE (on()) << "one click, one undo step";

    setPlain (TuneParameters::midiTargets, 1.0f); // the host, a preset
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (MidiTargetsSwitch, SaysWhatItDoesInTheInterfaceLanguage)
{
    for (bool english : {true, false})
    {
        UiLang::setEnglish (english);
        auto& e = openEditor();
        auto& button = *e.midiTargetsButton;
        EXPECT_EQ (button.getButtonText(), UiText::shown ("button.midiTargets"));
        EXPECT_EQ (button.getTooltip(), UiText::shownWrapped ("tip.midiTargets"));
        if (english)
        {
            EXPECT_EQ (button.getButtonText(), "MIDI Targets");
            EXPECT_TRUE (button.getTooltip().contains ("nearest held note")) << button.getTooltip();
        }
        // The text fits the button at the font it is drawn with.
        const auto font = e.lookAndFeel.getTextButtonFont (button, button.getHeight());
        EXPECT_LT (font.getStringWidthFloat (button.getButtonText()) + 8.0f, (float) button.getWidth())
            << (english ? "English" : "Arabic");
    }
    UiLang::setEnglish (true);
}

TEST_F (MidiTargetsSwitch, TakesAPlaceNoOtherControlUses)
{
    UiLang::setEnglish (true);
    auto& e = openEditor();
    const auto place = e.midiTargetsButton->getBounds();
    ASSERT_FALSE (place.isEmpty());
    for (auto* child : e.getChildren())
        if (child != e.midiTargetsButton.get() && child != &e.versionLabel && child->isVisible())
            EXPECT_FALSE (child->getBounds().intersects (place))
                << child->getName() << " " << child->getBounds().toString();
    // The version text is drawn at the right of its place: the switch ends well before it begins.
    const auto& version = e.versionLabel;
    const auto textStart = version.getRight() - version.getBorderSize().getRight() -
                           version.getFont().getStringWidthFloat (version.getText());
    EXPECT_LT ((float) place.getRight() + 10.0f, textStart);
    EXPECT_EQ (place.getY(), e.graphButton.getY()) << "in line with the other header buttons";
    EXPECT_EQ (place.getHeight(), e.graphButton.getHeight());
}
