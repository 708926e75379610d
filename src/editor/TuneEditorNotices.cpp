#include "core/TuneProcessor.h"
#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/TuneEditor.h"
#include "editor/text/UiText.h"

// Short notices over the foot of the meter: what just happened that nothing else on screen shows (a
// tuning loaded, a file that was not a saved state). Each stays a few seconds.

namespace
{
constexpr double kNoticeSeconds = 4.0;
} // namespace

void TuneEditor::setUpNotices()
{
    noticeLabel.setColour (juce::Label::textColourId, kText);
    noticeLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xf0203040));
    noticeLabel.setFont (editorFont (13.5f));
    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (noticeLabel);
    refusedStatesSeen = processor.refusedStates.load();
}

void TuneEditor::showNotice (const juce::String& shownText)
{
    noticeLabel.setText (shownText, juce::dontSendNotification);
    const auto width =
        juce::jmin (meterArea().getWidth() - 20, noticeLabel.getFont().getStringWidth (shownText) + 30);
    noticeLabel.setBounds (
        meterArea().withSizeKeepingCentre (width, 26).withBottomY (meterArea().getBottom() - 8));
    noticeLabel.setVisible (true);
    noticeLabel.toFront (false);
    noticeUntilMs = juce::Time::getMillisecondCounterHiRes() + 1000.0 * kNoticeSeconds;
}

void TuneEditor::tickNotices()
{
    const auto refused = processor.refusedStates.load();
    if (refused != refusedStatesSeen)
    {
        refusedStatesSeen = refused;
        showNotice (UiText::shown ("notice.notAState"));
    }
    if (noticeLabel.isVisible() && juce::Time::getMillisecondCounterHiRes() > noticeUntilMs)
        noticeLabel.setVisible (false);
}
