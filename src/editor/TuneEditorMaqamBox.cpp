#include "editor/TuneEditor.h"

#include "core/Maqamat.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "editor/ArabicText.h"
#include "editor/UiLang.h"
#include "editor/text/UiText.h"

#include <utility>
#include <vector>

// The maqam box: its menu in the interface language, which entry it shows for the current steps (with a
// mark when they were changed by hand), and writing an entry's steps.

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

bool TuneEditor::stepsMatch (int index) const
{
    if (index < 0 || index >= (int) kMaqamat.size())
        return false;
    const auto pattern = stepPattern (kMaqamat[(size_t) index]);
    const auto masks = StepMasks::read (processor.apvts);
    for (int i = 0; i < kNumSteps; ++i)
        if (masks.isOn (i) != pattern[(size_t) i])
            return false;
    return true;
}

int TuneEditor::currentMaqamIndex() const
{
    const int count = (int) kMaqamat.size();
    const auto* storedRaw = processor.apvts.getRawParameterValue (TuneParameters::maqam);
    const int stored = storedRaw != nullptr ? (int) storedRaw->load() : 0;
    const int index = stored < 0 ? 0 : juce::jmin (stored, count - 1);

    if (stepsMatch (index))
        return index;
    for (int i = 0; i < count; ++i)
        if (stepsMatch (i))
            return i;
    return index;
}

void TuneEditor::refreshMaqamBox()
{
    const int index = currentMaqamIndex();
    if (stepsMatch (index))
    {
        maqamBox.setSelectedId (index + 1, juce::dontSendNotification);
        maqamBox.setTooltip (UiText::shownWrapped ("tip.maqam"));
        return;
    }
    const auto& entry = kMaqamat[(size_t) index];
    const auto name = juce::String::fromUTF8 (UiText::arabic() ? entry.nameAr : entry.nameEn);
    maqamBox.setSelectedId (0, juce::dontSendNotification);
    maqamBox.setText (ArabicText::forDisplay (name + UiText::get ("maqam.modifiedMark")),
                      juce::dontSendNotification);
    maqamBox.setTooltip (UiText::shownWrapped ("maqam.modified"));
}

void TuneEditor::loadPreset (int index)
{
    if (index < 0 || index >= (int) kMaqamat.size())
        return;

    const auto pattern = stepPattern (kMaqamat[(size_t) index]);
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
    if (auto* parameter = processor.apvts.getParameter (TuneParameters::maqam))
        changes.emplace_back (parameter, parameter->convertTo0to1 ((float) index));
    for (int i = 0; i < kNumSteps; ++i)
        if (auto* parameter = processor.apvts.getParameter (TuneParameters::degreeId (i)))
            changes.emplace_back (parameter, pattern[(size_t) i] ? 1.0f : 0.0f);

    // One gesture for the host: every parameter's begins before any changes and ends after all have
    // changed, so a host recording automation in touch mode writes the whole choice.
    for (auto& [parameter, value] : changes)
        parameter->beginChangeGesture();
    for (auto& [parameter, value] : changes)
        parameter->setValueNotifyingHost (value);
    for (auto& [parameter, value] : changes)
        parameter->endChangeGesture();

    if (scaleBar != nullptr)
        scaleBar->repaint();
    repaint();
}
