/*
 * Fills the maqam combo box from kMaqamat, with one submenu per run of entries that share a
 * family, in the interface language. It keeps the box's shown entry in step with the stored maqam
 * parameter and the on/off steps in the parameter tree. When the steps match, the entry is
 * selected and other entries with the same steps are named in the tooltip. When they don't, the
 * selection is cleared and the name is shown with a modified mark. loadPreset writes the index and
 * all step parameters as one host gesture. Menu ids are index + 1, since a combo box id of 0 means
 * no selection.
 */
#include "editor/TuneEditor.h"

#include "core/MaqamNames.h"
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
    // Adds the pending section under the current family only if it has items, then starts an empty
    // one. Grouping follows runs of consecutive entries, so a family that appears again later gets
    // another submenu.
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
        const auto name = MaqamNames::shown ((int) i, english);
        if (entryFamily != family)
        {
            flush();
            family = entryFamily;
        }
        section.addItem ((int) i + 1, ArabicText::forDisplay (name), true, false);
    }
    // Adds the last family's section, which no family change triggers.
    flush();
}

bool TuneEditor::stepsMatch (int index) const
{
    return MaqamNames::matches (index, StepMasks::read (processor.apvts).on);
}

int TuneEditor::storedMaqamIndex() const
{
    const auto* storedRaw = processor.apvts.getRawParameterValue (TuneParameters::maqam);
    // A missing parameter reads as 0, and the float value is truncated to an index.
    const int stored = storedRaw != nullptr ? (int) storedRaw->load() : 0;
    // Clamped into 0..size − 1, so an out-of-range stored value still names a real entry.
    return juce::jlimit (0, (int) kMaqamat.size() - 1, stored);
}

int TuneEditor::currentMaqamIndex() const
{
    const int stored = storedMaqamIndex();
    // A negative result from naming falls back to the stored index.
    const int named = MaqamNames::naming (stored, StepMasks::read (processor.apvts).on);
    return named >= 0 ? named : stored;
}

void TuneEditor::refreshMaqamBox()
{
    const bool english = UiLang::english();
    const int index = currentMaqamIndex();
    if (stepsMatch (index))
    {
        maqamBox.setSelectedId (index + 1, juce::dontSendNotification);
        // Other entries with the same steps are named in the tooltip, not hidden.
        int sharing[8];
        // The buffer holds 8 entries and the count is clamped to 8, so at most 8 sharing entries
        // are considered.
        const int count =
            juce::jmin (8, MaqamNames::sharingSteps (StepMasks::read (processor.apvts).on, sharing, 8));
        juce::StringArray others;
        // The entry already shown is left out of the list.
        for (int i = 0; i < count; ++i)
            if (sharing[i] != index)
                others.add (MaqamNames::shown (sharing[i], english));
        auto tip = UiText::get ("tip.maqam");
        if (!others.isEmpty())
            tip << "\n"
                << UiText::get ("maqam.sameSteps") << " "
                << others.joinIntoString (UiText::get ("list.comma"));
        maqamBox.setTooltip (UiText::wrappedForDisplay (tip));
        return;
    }
    // Id 0 clears the selection, so the custom text set next is what the box shows.
    maqamBox.setSelectedId (0, juce::dontSendNotification);
    maqamBox.setText (
        ArabicText::forDisplay (MaqamNames::shown (index, english) + UiText::get ("maqam.modifiedMark")),
        juce::dontSendNotification);
    maqamBox.setTooltip (UiText::shownWrapped ("maqam.modified"));
}

void TuneEditor::loadPreset (int index)
{
    // An out-of-range index changes nothing.
    if (index < 0 || index >= (int) kMaqamat.size())
        return;

    const auto pattern = stepPattern (kMaqamat[(size_t) index]);
    std::vector<std::pair<juce::RangedAudioParameter*, float>> changes;
    // Parameters are looked up by id; any that are missing are skipped rather than written.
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

    // The scale bar, when present, and the editor are repainted after the write.
    if (scaleBar != nullptr)
        scaleBar->repaint();
    repaint();
}
