#include "TuneEditor.h"

#include "ArabicText.h"
#include "EditorFont.h"
#include "Maqamat.h"
#include "NoteNames.h"
#include "Palette.h"
#include "TuneParameters.h"
#include "TuneProcessor.h"
#include "UiLang.h"

#include <cmath>

namespace
{
constexpr int kEditorWidth = 760;
constexpr int kEditorHeight = 506;
constexpr float kPi = juce::MathConstants<float>::pi;
const juce::Colour kGreen{0xff45d29a};

const char* const kVersionLine = "v1.4.2  |  mirvane.example.org";
} // namespace

TuneEditor::TuneEditor (TuneProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
{
    using namespace TuneParameters;
    setLookAndFeel (&lookAndFeel);

    // Knobs: a 270 degree sweep through the top, text box below.
    for (auto* knob : {&amountKnob, &vibratoKnob, &speedKnob})
    {
        knob->setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob->setRotaryParameters (5.0f * kPi / 4.0f, 11.0f * kPi / 4.0f, true);
        knob->setTextBoxStyle (juce::Slider::TextBoxBelow, false, 74, 18);
        knob->setColour (juce::Slider::thumbColourId, knob == &amountKnob ? kYellow : kBlue);
        knob->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
        knob->setColour (juce::Slider::textBoxTextColourId, kText);
        knob->setTextValueSuffix (" %");
    }
    // "speed" brings its own text ("4 ms"); vibrato sweeps from twelve to nine o'clock.
    speedKnob.setTextValueSuffix ({});
    amountKnob.getProperties().set ("goldArc", true);
    vibratoKnob.setRotaryParameters (0.0f, 3.0f * kPi / 2.0f, true);
    for (auto* knob : {&amountKnob, &vibratoKnob, &speedKnob})
        addAndMakeVisible (*knob);

    tuningSlider.setSliderStyle (juce::Slider::LinearBar);
    tuningSlider.setTextValueSuffix (" Hz");
    tuningSlider.setColour (juce::Slider::trackColourId, kField);
    tuningSlider.setColour (juce::Slider::backgroundColourId, kField);
    tuningSlider.setColour (juce::Slider::textBoxTextColourId, kText);
    addAndMakeVisible (tuningSlider);

    for (int i = 0; i < 12; ++i)
        rootBox.addItem (kRootNames[i], i + 1);
    addAndMakeVisible (rootBox);
    fillMaqamBox();
    addAndMakeVisible (maqamBox);

    languageButton.setColour (juce::TextButton::buttonColourId, kField);
    languageButton.setColour (juce::TextButton::textColourOffId, kText);
    languageButton.onClick = [this]
    {
        UiLang::setEnglish (!UiLang::english());
        applyLanguage();
    };
    addAndMakeVisible (languageButton);

    const std::pair<juce::Label*, const char*> captions[] = {{&correctionLabel, "Correction"},
                                                             {&vibratoLabel, "Vibrato"},
                                                             {&speedLabel, "Retune Speed"},
                                                             {&rootLabel, "Root Note"},
                                                             {&scaleLabel, "Scale"}};
    for (auto& [label, text] : captions)
    {
        label->setText (text, juce::dontSendNotification);
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, kLabel);
        label->setFont (editorFont (12.5f));
        addAndMakeVisible (*label);
    }

    titleLabel.setText ("Mirvane", juce::dontSendNotification);
    titleLabel.setColour (juce::Label::textColourId, kText);
    titleLabel.setFont (editorFont (18.0f, true));
    addAndMakeVisible (titleLabel);

    versionLabel.setText (kVersionLine, juce::dontSendNotification);
    versionLabel.setColour (juce::Label::textColourId, kTextDim);
    versionLabel.setFont (editorFont (11.5f));
    versionLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (versionLabel);

    lowLatencyButton.setButtonText ("Low Latency");
    lowLatencyButton.setClickingTogglesState (true);
    lowLatencyButton.setColour (juce::TextButton::buttonColourId, kField);
    lowLatencyButton.setColour (juce::TextButton::buttonOnColourId, kGreen);
    lowLatencyButton.setColour (juce::TextButton::textColourOffId, kTextDim);
    lowLatencyButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff04231a));
    lowLatencyButton.setTooltip (
        "Low-latency mode for live monitoring (a little less clean, much less delay)");
    addAndMakeVisible (lowLatencyButton);

    auto& tree = processor.apvts;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    lowLatencyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, lowLatency, lowLatencyButton);
    amountAttachment = std::make_unique<SliderAttachment> (tree, amount, amountKnob);
    vibratoAttachment = std::make_unique<SliderAttachment> (tree, vibrato, vibratoKnob);
    speedAttachment = std::make_unique<SliderAttachment> (tree, speed, speedKnob);
    tuningAttachment = std::make_unique<SliderAttachment> (tree, tuning, tuningSlider);
    rootAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (tree, root, rootBox);

    // Select before installing the handler, so that opening the editor never rewrites the toggles.
    maqamBox.setSelectedId (currentMaqamIndex() + 1, juce::dontSendNotification);
    maqamBox.onChange = [this]
    {
        const int index = maqamBox.getSelectedId() - 1;
        if (auto* parameter = processor.apvts.getParameter (TuneParameters::maqam))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        loadPreset (index);
    };

    scaleBar = std::make_unique<CentsScaleBar> (tree,
                                                [this]
                                                {
                                                    const int id = rootBox.getSelectedId();
                                                    return id < 2 ? 0 : id - 1;
                                                });
    addAndMakeVisible (*scaleBar);

    // Children created before they had this parent built their parts (slider text boxes) with the
    // default look and feel; let them pick up ours.
    sendLookAndFeelChange();

    applyLanguage();
    setSize (kEditorWidth, kEditorHeight);
    startTimerHz (30);
}

TuneEditor::~TuneEditor()
{
    setLookAndFeel (nullptr);
}

void TuneEditor::fillMaqamBox()
{
    const bool english = UiLang::english();
    maqamBox.clear (juce::dontSendNotification);

    auto* rootMenu = maqamBox.getRootMenu();
    juce::String family;
    juce::PopupMenu section;
    auto flush = [&]
    {
        if (section.getNumItems() > 0)
            rootMenu->addSubMenu (ArabicText::forDisplay (family), section, true);
        section = juce::PopupMenu();
    };

    for (size_t i = 0; i < kMaqamat.size(); ++i)
    {
        const auto& entry = kMaqamat[i];
        const auto entryFamily = juce::String::fromUTF8 (english ? entry.familyEn : entry.familyAr);
        const auto name = juce::String::fromUTF8 (english ? entry.nameEn : entry.nameAr);
        if (entryFamily != family)
        {
            flush();
            family = entryFamily;
        }
        section.addItem ((int) i + 1, ArabicText::forDisplay (name), true, false);
    }
    flush();
}

int TuneEditor::currentMaqamIndex() const
{
    StepPattern on{};
    for (int i = 0; i < kNumSteps; ++i)
    {
        const auto* raw = processor.apvts.getRawParameterValue (TuneParameters::degreeId (i));
        on[(size_t) i] = raw != nullptr && raw->load() > 0.5f;
    }

    const int count = (int) kMaqamat.size();
    const auto* storedRaw = processor.apvts.getRawParameterValue (TuneParameters::maqam);
    const int stored = storedRaw != nullptr ? (int) storedRaw->load() : 0;
    const int index = stored < 0 ? 0 : juce::jmin (stored, count - 1);

    if (stepPattern (kMaqamat[(size_t) index]) == on)
        return index;
    for (int i = 0; i < count; ++i)
        if (stepPattern (kMaqamat[(size_t) i]) == on)
            return i;
    return index;
}

void TuneEditor::applyLanguage()
{
    // The button names the language it switches to.
    languageButton.setButtonText (UiLang::english() ? ArabicText::forDisplay (juce::String::fromUTF8 ("عربي"))
                                                    : juce::String ("English"));

    int previous = maqamBox.getSelectedId();
    fillMaqamBox();
    if (previous <= 0)
        previous = currentMaqamIndex() + 1;
    maqamBox.setSelectedId (previous, juce::dontSendNotification);
}

void TuneEditor::loadPreset (int index)
{
    if (index < 0 || index >= (int) kMaqamat.size())
        return;

    const auto pattern = stepPattern (kMaqamat[(size_t) index]);
    for (int i = 0; i < kNumSteps; ++i)
        if (auto* parameter = processor.apvts.getParameter (TuneParameters::degreeId (i)))
            parameter->setValueNotifyingHost (pattern[(size_t) i] ? 1.0f : 0.0f);

    if (scaleBar != nullptr)
        scaleBar->repaint();
    repaint();
}

void TuneEditor::timerCallback()
{
    const float target = processor.readoutVoiced.load() ? processor.readoutCents.load() : 0.0f;
    smoothedCents += (target - smoothedCents) * 0.25f;
    repaint();
    if (scaleBar != nullptr)
        scaleBar->repaint();
}

void TuneEditor::resized()
{
    auto area = getLocalBounds().reduced (12);

    auto header = area.removeFromTop (30);
    titleLabel.setBounds (header.removeFromLeft (190));
    lowLatencyButton.setBounds (header.removeFromRight (110).reduced (2, 3));
    languageButton.setBounds (header.removeFromRight (64).reduced (2, 3));
    versionLabel.setBounds (header.reduced (10, 0));

    area.removeFromTop (6);
    area.removeFromTop (176); // meter, drawn by paint
    area.removeFromTop (10);
    auto row = area.removeFromTop (150);

    const int captionHeight = juce::jmin (16, row.getHeight());
    auto column = [&] (int width, juce::Label& caption)
    {
        auto c = row.removeFromLeft (width);
        caption.setBounds (c.removeFromTop (captionHeight));
        return c;
    };

    amountKnob.setBounds (column (120, correctionLabel).reduced (6, 2));
    row.removeFromLeft (8);
    vibratoKnob.setBounds (column (100, vibratoLabel).reduced (4, 2));
    speedKnob.setBounds (column (110, speedLabel).reduced (4, 2));
    row.removeFromLeft (10);

    auto rootColumn = column (110, rootLabel);
    const auto rootBounds = rootColumn.removeFromTop (30).reduced (4, 2);
    rootBox.setBounds (rootBounds);
    rootColumn.removeFromTop (8);
    const auto tuningRow = rootColumn.removeFromTop (juce::jmin (26, rootColumn.getHeight()));
    tuningSlider.setBounds (rootBounds.getX(), tuningRow.getY(), rootBounds.getWidth(),
                            tuningRow.getHeight());
    row.removeFromLeft (10);

    auto scaleColumn = column (row.getWidth(), scaleLabel);
    scaleColumn.removeFromBottom (2);
    maqamBox.setBounds (scaleColumn.removeFromBottom (30).reduced (4, 2)); // keyboard above, drawn by paint

    area.removeFromTop (8);
    if (scaleBar != nullptr)
        scaleBar->setBounds (area);
}

juce::Rectangle<int> TuneEditor::meterArea() const
{
    auto area = getLocalBounds().reduced (12);
    area.removeFromTop (36); // header and its gap
    return area.removeFromTop (juce::jmin (176, area.getHeight()));
}

juce::Rectangle<int> TuneEditor::panelArea() const
{
    auto area = getLocalBounds().reduced (12);
    area.removeFromTop (36);
    area.removeFromTop (juce::jmin (176, area.getHeight()));
    area.removeFromTop (10);
    return area.removeFromTop (juce::jmin (150, area.getHeight()));
}

juce::Rectangle<int> TuneEditor::keyboardArea() const
{
    // The fifth column of the panel, above the maqam box.
    const auto area = getLocalBounds().reduced (12);
    const auto panel = panelArea();
    const int used = juce::jmin (area.getWidth(), 468);
    return {area.getX() + used + 4, panel.getY() + juce::jmin (16, panel.getHeight()) + 4,
            juce::jmax (0, area.getWidth() - used - 8), juce::jmax (0, panel.getHeight() - 16 - 42)};
}

void TuneEditor::paint (juce::Graphics& g)
{
    g.fillAll (kBg);
    drawArc (g, meterArea().toFloat());

    const auto area = getLocalBounds().reduced (12);
    const auto panel = panelArea();
    const auto panelF = panel.toFloat();

    g.setGradientFill (juce::ColourGradient (kPanel.brighter (0.06f), panelF.getX(), panelF.getY(),
                                             kPanel.darker (0.1f), panelF.getX(), panelF.getBottom(), false));
    g.fillRoundedRectangle (panelF, 8.0f);
    g.setColour (kPanelEdge);
    g.drawRoundedRectangle (panelF, 8.0f, 1.0f);

    // One-pixel lines on whole pixel rows and columns, so that they stay crisp.
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.drawHorizontalLine (panel.getY() + 1, (float) area.getX() + 6.0f, (float) area.getRight() - 6.0f);

    // Dividers in the gaps after the correction and the speed column.
    const float dividerTop = panelF.getY() + 14.0f, dividerBottom = panelF.getBottom() - 14.0f;
    const std::pair<int, juce::Colour> dividers[] = {
        {136, kDivDark}, {137, kDivLight}, {355, kDivDark}, {356, kDivLight}};
    for (auto& [x, colour] : dividers)
    {
        g.setColour (colour);
        g.drawVerticalLine (x, dividerTop, dividerBottom);
    }

    drawKeyboard (g, keyboardArea().toFloat());
}

void TuneEditor::drawArc (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float sx = r.getWidth() / 736.0f, sy = r.getHeight() / 176.0f;
    auto X = [&] (float u) { return r.getX() + u * sx; };
    auto Y = [&] (float v) { return r.getY() + v * sy; };

    g.setColour (juce::Colour (0xff080a0e));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (juce::Colour (0xff11151b));
    g.drawRoundedRectangle (r, 8.0f, 1.0f);

    juce::Path curve;
    curve.startNewSubPath (X (40.0f), Y (44.0f));
    curve.quadraticTo (X (368.0f), Y (118.0f), X (696.0f), Y (44.0f));
    g.setColour (kBlueDim);
    g.strokePath (curve, juce::PathStrokeType (1.6f));

    struct Tick
    {
        float u, top, bottom, labelV;
        const char* label;
    };
    const Tick ticks[] = {{40.0f, 44.0f, 60.0f, 70.0f, "-100"},
                          {204.0f, 79.0f, 95.0f, 105.0f, "-50"},
                          {532.0f, 79.0f, 95.0f, 105.0f, "50"},
                          {696.0f, 44.0f, 60.0f, 70.0f, "100"}};
    for (auto& tick : ticks)
    {
        g.setColour (kBlueDim);
        g.drawLine (X (tick.u), Y (tick.top), X (tick.u), Y (tick.bottom), 1.4f);
    }
    g.setColour (juce::Colour (0xff4d6076));
    g.setFont (editorFont (12.0f));
    for (auto& tick : ticks)
        g.drawText (tick.label,
                    juce::Rectangle<int> ((int) X (tick.u) - 24, (int) Y (tick.labelV) - 12, 48, 16),
                    juce::Justification::centred, true);

    const bool voiced = processor.readoutVoiced.load();
    const int note = processor.readoutNote.load();

    const auto noteBox =
        juce::Rectangle<float> (66.0f * sx, 30.0f * sy).withCentre ({X (368.0f), Y (111.0f)});
    g.setColour (juce::Colour (0xff0f2739));
    g.fillRoundedRectangle (noteBox, 6.0f);
    g.setColour (juce::Colour (0xff1c3346));
    g.drawRoundedRectangle (noteBox, 6.0f, 1.0f);

    g.setColour (voiced ? kText : kTextDim);
    g.setFont (editorFont (15.0f, true));
    const juce::String noteText =
        voiced && note >= 0 && note < 12 ? juce::String (kRootNames[note]) : juce::String();
    g.drawText (noteText, noteBox, juce::Justification::centred);

    // A vertical bar that slides sideways: -100 cents at the left end tick, +100 at the right.
    const float n = juce::jlimit (-1.0f, 1.0f, smoothedCents / 100.0f);
    const float nx = X (368.0f) + n * (X (696.0f) - X (368.0f));
    const juce::Colour needle = voiced ? (std::abs (smoothedCents) < 8.0f ? kGreen : kBlue) : kBlueDim;

    g.setColour (needle.withAlpha (0.3f));
    g.fillRoundedRectangle (nx - 3.0f, Y (34.0f), 6.0f, 58.0f * sy, 3.0f);
    g.setColour (needle);
    g.fillRoundedRectangle (nx - 2.0f, Y (34.0f), 4.0f, 58.0f * sy, 2.0f);
}

void TuneEditor::drawKeyboard (juce::Graphics& g, juce::Rectangle<float> r)
{
    const int root = juce::jmax (1, rootBox.getSelectedId());
    bool lit[12] = {};
    for (int i = 0; i < 12; ++i)
    {
        const int k = ((i - root + 1) % 12 + 12) % 12;
        const auto* raw = processor.apvts.getRawParameterValue (TuneParameters::degreeId (2 * k));
        lit[i] = raw != nullptr && raw->load() > 0.5f;
    }

    const juce::Colour litColour (0xff0173ca), background (0xff07101a), whiteOff (0xff123044),
        blackOff (0xff0c2032);
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (background);
    g.fillRoundedRectangle (r, 4.0f);

    const float kw = w / 7.0f;
    const int whiteSemitones[] = {0, 2, 4, 5, 7, 9, 11};
    for (int j = 0; j < 7; ++j)
    {
        g.setColour (lit[whiteSemitones[j]] ? litColour : whiteOff);
        g.fillRoundedRectangle (x + (float) j * kw + 1.0f, y + 1.0f, kw - 2.0f, h - 2.0f, 1.5f);
    }

    const float bw = 0.6f * kw, bh = 0.62f * h;
    const std::pair<int, int> blackKeys[] = {{1, 1}, {2, 3}, {4, 6}, {5, 8}, {6, 10}}; // boundary, semitone
    for (auto& [boundary, semitone] : blackKeys)
    {
        const float left = x + (float) boundary * kw - bw / 2.0f;
        g.setColour (background);
        g.fillRoundedRectangle (left - 2.0f, y, bw + 4.0f, bh + 2.0f, 2.5f);
        g.setColour (lit[semitone] ? litColour : blackOff);
        g.fillRoundedRectangle (left, y + 1.0f, bw, bh, 1.5f);
    }
}
