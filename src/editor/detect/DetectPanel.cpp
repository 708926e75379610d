/*
 * Shows the processor's live detection as up to three ranked candidate rows with Apply buttons, a
 * status title and a last line for the section the recent phrases are in. Polling starts and stops
 * through followAudio, which both setPolling and the processor's audio-state broadcasts call; it
 * runs a 10 Hz timer only while polling is wanted and audio runs. Each poll pulls the latest
 * result into show() and the recent section into showRecent(), which keep their own copies in
 * shown and now and repaint only what changed. Apply passes a row's candidate to
 * MaqamSetting::apply and calls onApplied only when that write succeeds. Every layout rectangle is
 * cut from the same inset bounds, so paint, resized and getTooltip agree on where each row is.
 */
#include "editor/detect/DetectPanel.h"

#include "core/MaqamNames.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/PitchNames.h"
#include "core/TuneProcessor.h"
#include "core/detect/DetectCatalogue.h"
#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/Palette.h"
#include "editor/UiLang.h"
#include "editor/detect/DetectTexts.h"
#include "editor/detect/MaqamSetting.h"
#include "editor/text/UiText.h"
#include "engine/follow/FollowDecision.h"

namespace
{
// rowArea, nowLine, resized and paint all cut these two heights off the top and bottom of the
// inset bounds, so changing one moves every row, the title and the last line together.
constexpr int titleHeight = 26;
constexpr int nowHeight = 22;
const juce::Colour barColour{0xff2f9e6e};

/** The tonic as the interface names notes: the degree's name in Arabic, the maqam's spelling in English. */
juce::String tonicNoteName (const Detect::Candidate& c, bool english)
{
    // English spells the tonic as the catalogue does for the candidate; Arabic names the
    // candidate's tonic pitch.
    return english ? DetectCatalogue::tonicNameEnglish (c)
                   : PitchNames::arabic (DetectCatalogue::tonicPitch (c), false);
}
} // namespace

DetectPanel::DetectPanel (TuneProcessor& p, std::function<void()> applied)
    : processor (p)
    , onApplied (std::move (applied))
{
    // Buttons are added hidden; show() makes visible only as many as the shown result has
    // candidates.
    for (int r = 0; r < rows; ++r)
    {
        auto& b = applyButtons[r];
        b.setColour (juce::TextButton::buttonColourId, kField);
        b.setColour (juce::TextButton::textColourOffId, kText);
        // Each button keeps its row index. apply() checks that index against the current result,
        // so a click on a row that no longer has a candidate does nothing.
        b.onClick = [this, r] { apply (r); };
        addChildComponent (b);
    }
    withIntonation.setColour (juce::ToggleButton::textColourId, kLabel);
    withIntonation.setColour (juce::ToggleButton::tickColourId, kText);
    withIntonation.setColour (juce::ToggleButton::tickDisabledColourId, kTextDim);
    addChildComponent (withIntonation);
    follow.setColour (juce::ToggleButton::textColourId, kLabel);
    follow.setColour (juce::ToggleButton::tickColourId, kText);
    follow.setColour (juce::ToggleButton::tickDisabledColourId, kTextDim);
    // The processor's followOn is the state of record; the toggle starts from it without
    // notifying, so onClick does not run here.
    follow.setToggleState (processor.followOn.load(), juce::dontSendNotification);
    // Only a user click writes followOn; poll() copies any change that comes from the processor
    // side back into the toggle.
    follow.onClick = [this] { processor.followOn.store (follow.getToggleState()); };
    addAndMakeVisible (follow);
    applyLanguage();
    // Paired with the removal in the destructor, so the broadcaster never calls back into a
    // destroyed panel.
    processor.audioStateChanged.addChangeListener (this);
}

DetectPanel::~DetectPanel()
{
    processor.audioStateChanged.removeChangeListener (this);
}

void DetectPanel::applyLanguage()
{
    for (auto& b : applyButtons)
    {
        b.setButtonText (ArabicText::forDisplay (DetectTexts::apply()));
        b.setTooltip (ArabicText::wrappedForDisplay (DetectTexts::applyTooltip(), UiText::tooltipFont(),
                                                     UiText::tooltipMaxWidth));
    }
    withIntonation.setButtonText (ArabicText::forDisplay (DetectTexts::withIntonation()));
    withIntonation.setTooltip (UiText::shownWrapped ("tip.withIntonation"));
    follow.setButtonText (ArabicText::forDisplay (DetectTexts::follow()));
    follow.setTooltip (UiText::shownWrapped ("tip.follow"));
    repaint();
}

void DetectPanel::setPolling (bool shouldPoll)
{
    // This records only the wish to poll; the timer itself also depends on whether audio is
    // running.
    pollingWanted = shouldPoll;
    followAudio();
}

void DetectPanel::followAudio()
{
    if (pollingWanted && processor.audioRunning.load())
    {
        // The guard keeps repeated calls from restarting a timer that is already running.
        if (!isTimerRunning())
            startTimerHz (10);
    }
    else
    {
        stopTimer();
    }
}

void DetectPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Audio started or stopped. One poll here draws what the last round found, even though the
    // timer may just have stopped.
    followAudio();
    if (pollingWanted)
        poll();
}

void DetectPanel::timerCallback()
{
    poll();
}

void DetectPanel::poll()
{
    const auto latest = processor.liveDetection.latest();
    // Each evaluation round is published once. A result of the round already shown would redraw
    // the same thing, so it is skipped.
    if (latest.round != shown.round)
        show (latest);
    // The recent section is passed on every poll; showRecent itself decides whether anything needs
    // redrawing.
    showRecent (processor.liveDetection.recent());
    if (follow.getToggleState() != processor.followOn.load()) // a restored state may change it
        follow.setToggleState (processor.followOn.load(), juce::dontSendNotification);
}

void DetectPanel::showRecent (const SectionFollower::Recent& recent)
{
    const auto& c = recent.candidate;
    // The last line is worth showing only when the recent section is known, names a maqam, and
    // sits at another FollowDecision place than the parameters now set.
    const bool differs =
        recent.known && c.numEntries > 0 &&
        FollowDecision::placeOf (c) != FollowDecision::placeOf (MaqamSetting::current (processor));
    // A guess below the detector's own threshold of uncertainty is shown as one.
    const bool uncertain = recent.confidence < 0.5;
    // Nothing to redraw when visibility is unchanged and, if the line is shown, the maqam entry,
    // root, whole percentage and uncertainty all match. For example, 0.721 and 0.724 both round to
    // 72, so no repaint.
    const bool same =
        differs == nowShown && (!differs || (now.entries[0] == c.entries[0] && now.root == c.root &&
                                             juce::roundToInt (100.0 * now.confidence) ==
                                                 juce::roundToInt (100.0 * recent.confidence) &&
                                             nowUncertain == uncertain));
    if (same)
        return; // nothing new: nothing drawn
    // When the section stops differing, now keeps its old candidate; nowShown false is what hides
    // it.
    nowShown = differs;
    if (differs)
    {
        now = c;
        now.confidence = recent.confidence;
        nowUncertain = uncertain;
    }
    // Only the last line's strip is repainted, not the rows.
    repaint (nowLine());
}

void DetectPanel::show (const Detect::Result& result)
{
    shown = result;
    for (int r = 0; r < rows; ++r)
        applyButtons[r].setVisible (r < shown.numCandidates);
    bool measured = false;
    // Only the best candidate's intonation is checked. The numCandidates guard keeps an empty
    // result from reading candidate 0.
    for (int k = 0; k < Detect::numSteps && shown.numCandidates > 0; ++k)
        measured = measured || shown.candidates[0].intonation[k].measured;
    // apply() sends offsets only while this toggle is visible, so a tick left over from an earlier
    // result has no effect once the toggle is hidden.
    withIntonation.setVisible (measured);
    repaint();
}

void DetectPanel::apply (int row)
{
    if (row < 0 || row >= shown.numCandidates)
        return;
    // A false return means the candidate names no catalogue entry; onApplied is then not called.
    if (!MaqamSetting::apply (processor, shown.candidates[row],
                              withIntonation.isVisible() && withIntonation.getToggleState()))
        return;
    if (onApplied)
        onApplied();
}

juce::Rectangle<int> DetectPanel::nowLine() const
{
    return getLocalBounds().reduced (10, 6).removeFromBottom (nowHeight);
}

juce::Rectangle<int> DetectPanel::rowArea (int row) const
{
    auto area = getLocalBounds().reduced (10, 6);
    area.removeFromTop (titleHeight);
    area.removeFromBottom (nowHeight);
    // The rows share the remaining height evenly. Integer division leaves any remainder unused at
    // the bottom: 100 px gives three 33 px rows and 1 px spare.
    const int h = area.getHeight() / rows;
    return area.withY (area.getY() + row * h).withHeight (h);
}

juce::Rectangle<int> DetectPanel::barArea (int row) const
{
    // The bar sits in the row's bottom 6 px, after a 4 px vertical inset and 96 px kept free on
    // the right for the 86 px Apply button and a gap.
    auto r = rowArea (row).reduced (0, 4);
    r.removeFromRight (96);
    return r.removeFromBottom (6);
}

juce::String DetectPanel::getTooltip()
{
    const auto mouse = getMouseXYRelative();
    // Only rows that hold a candidate get a tooltip; anywhere else the empty string shows none.
    for (int r = 0; r < juce::jmin (rows, shown.numCandidates); ++r)
        if (rowArea (r).contains (mouse))
            return UiText::shownWrapped ("tip.detectRow");
    return {};
}

void DetectPanel::resized()
{
    // The toggle takes the right 190 px of the title strip; paint shortens the status text by that
    // width plus 6 while the toggle is visible.
    withIntonation.setBounds (
        getLocalBounds().reduced (10, 6).removeFromTop (titleHeight).removeFromRight (190));
    for (int r = 0; r < rows; ++r)
        applyButtons[r].setBounds (rowArea (r).removeFromRight (86).withSizeKeepingCentre (86, 26));
    // The Follow switch takes the right 190 px of the last line; paintNow keeps its text clear of
    // the switch's width plus 6.
    follow.setBounds (nowLine().removeFromRight (190));
}

juce::String DetectPanel::nowText() const
{
    if (!nowShown)
        return {};
    const bool english = UiLang::english();
    // The confidence shows as a whole percentage (0.72 gives "72%"), with "?" straight after the
    // tonic name when the guess is uncertain.
    return DetectTexts::now() + " " + MaqamNames::shown (now.entries[0], english) + DetectTexts::onTonic() +
           tonicNoteName (now, english) + (nowUncertain ? "?" : "") + "   " +
           juce::String (juce::roundToInt (100.0 * now.confidence)) + "%";
}

void DetectPanel::paintNow (juce::Graphics& g, juce::Justification justification)
{
    if (!nowShown)
        return;
    auto area = nowLine();
    area.removeFromRight (follow.getWidth() + 6);
    // An uncertain guess is drawn dim and not bold.
    g.setColour (nowUncertain ? kTextDim : kText);
    g.setFont (editorFont (13.5f, !nowUncertain));
    // The text stays on one line and may be squeezed to 80% of its width before it is cut short.
    g.drawFittedText (ArabicText::forDisplay (nowText()), area, justification, 1, 0.8f);
}

juce::String DetectPanel::statusText() const
{
    // With no candidate yet, the title shows progress towards the seconds of steady pitch the
    // detector needs; after that, how many seconds the proposals rest on.
    return shown.numCandidates == 0 ? DetectTexts::listeningProgress (
                                          shown.stableSeconds, processor.liveDetection.stableSecondsNeeded())
                                    : DetectTexts::heardSoFar (shown.stableSeconds);
}

void DetectPanel::paint (juce::Graphics& g)
{
    g.setColour (kBg.withAlpha (0.94f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 6.0f);
    g.setColour (kPanelEdge);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 6.0f, 1.0f);

    const bool english = UiLang::english();
    // English text starts at the left; Arabic text starts at the right.
    const auto textJustification =
        english ? juce::Justification::centredLeft : juce::Justification::centredRight;
    auto title = getLocalBounds().reduced (10, 6).removeFromTop (titleHeight);
    if (withIntonation.isVisible())
        title.removeFromRight (withIntonation.getWidth() + 6);
    g.setColour (kTextDim);
    g.setFont (editorFont (12.5f));
    const auto status = statusText();
    g.drawText (ArabicText::forDisplay (status), title, textJustification);

    // jmin keeps a result with more candidates than rows from drawing past the last row.
    for (int r = 0; r < juce::jmin (rows, shown.numCandidates); ++r)
    {
        const auto& c = shown.candidates[r];
        // This is the same area barArea cuts, except that 8 px are left at the bottom so the text
        // stays clear of the 6 px bar.
        auto text = rowArea (r).reduced (0, 4);
        text.removeFromRight (96);
        text.removeFromBottom (8);

        juce::StringArray names;
        for (int n = 0; n < c.numEntries; ++n)
            names.add (MaqamNames::shown (c.entries[n], english));
        // The rank first: candidates of equal confidence still say which the detector prefers. An
        // uncertain best guess says so, and is drawn no brighter than the runners-up.
        const bool uncertain = r == 0 && shown.uncertain;
        // For example: "1. uncertain Saba?   tonic: D (293.7 Hz)   confidence 42%". The tonic's
        // frequency is shown with one decimal place.
        const auto line =
            juce::String (r + 1) + ". " + (uncertain ? DetectTexts::uncertain() + " " : juce::String()) +
            names.joinIntoString (" / ") + (uncertain ? "?" : "") + "   " + DetectTexts::tonic() + ": " +
            tonicNoteName (c, english) + " (" + juce::String (c.tonicHz, 1) + " Hz)   " +
            DetectTexts::confidence() + " " + juce::String (juce::roundToInt (100.0 * c.confidence)) + "%";
        // Only a certain best guess is drawn bright; an uncertain one is drawn like the
        // runners-up.
        g.setColour (r == 0 && !uncertain ? kText : kLabel);
        // The best row is larger and bold.
        g.setFont (editorFont (r == 0 ? 15.0f : 13.5f, r == 0));
        g.drawFittedText (ArabicText::forDisplay (line), text, textJustification, 1, 0.8f);

        const auto bar = barArea (r);
        g.setColour (kField);
        g.fillRect (bar);
        g.setColour (barColour);
        // The fill is proportional to confidence, clamped to 0–1: a 300 px bar at 0.72 fills 216
        // px.
        g.fillRect (
            bar.withWidth (juce::roundToInt (bar.getWidth() * juce::jlimit (0.0, 1.0, c.confidence))));
    }
    // The last line is drawn after the rows.
    paintNow (g, textJustification);
}
