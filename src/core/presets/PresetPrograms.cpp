/*
 * Turns a program index into a recall. request either recalls at once on the message thread or
 * posts the index to ProgramSelect, and the timer's recallHandedOver takes it later; both paths go
 * through recallRequested, which counts refusals. recall looks the index up in the library and
 * builds a state, from a factory preset or by reading the user's file. It hands that state to
 * PresetRecall, and the current index and recall count change only when this succeeds.
 */
#include "core/presets/PresetPrograms.h"

#include "core/TuneProcessor.h"
#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetRecall.h"
#include "core/state/StateFile.h"

namespace
{
constexpr int kPollHz = 25; ///< a program change is heard within 40 ms
} // namespace

PresetPrograms::PresetPrograms (TuneProcessor& p)
    : processor (p)
{
}

PresetPrograms::~PresetPrograms()
{
    stopTimer();
}

int PresetPrograms::hostCount() const
{
    // Factory presets come first in the library, so in LV2 indices 0 .. count - 1 still name the
    // same presets as in the full list.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_LV2)
        return (int) FactoryPresets::list().size();
    return library.size();
}

void PresetPrograms::request (int index)
{
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // With no message manager yet, the request is posted and waits for the timer.
    if (messages != nullptr && messages->isThisTheMessageThread())
        recallRequested (index);
    else
        select.post (index);
}

void PresetPrograms::recallHandedOver()
{
    // take clears the slot, so a posted index is recalled once at most; -1 means nothing is
    // waiting.
    const int index = select.take();
    if (index >= 0)
        recallRequested (index);
}

void PresetPrograms::recallRequested (int index)
{
    const auto why = recall (index);
    if (why == Recall::done)
        return;
    // Only requests record refusals; a direct recall() that fails leaves both of these unchanged.
    lastRefused = {index, why};
    refusals.fetch_add (1);
}

PresetPrograms::Recall PresetPrograms::recall (int index)
{
    const auto entry = library.entry (index);
    if (!entry)
        return Recall::noSuchPreset;

    std::unique_ptr<juce::XmlElement> state;
    if (entry->isFactory())
        state = FactoryPresets::state (FactoryPresets::list()[(size_t) entry->factoryIndex], processor);
    else
    {
        auto read = StateFile::read (entry->file, processor.parameterIds());
        // A missing file is told apart from one that exists but does not read as a preset.
        if (read.status == StateFile::Result::Status::missing)
            return Recall::fileGone;
        if (read.status != StateFile::Result::Status::ok)
            return Recall::notAPreset;
        state = std::move (read.state);
    }
    PresetRecall::apply (processor, *state);
    // Set only after apply, so a refused recall leaves current() as it was.
    currentIndex.store (index);
    recalls.fetch_add (1);
    return Recall::done;
}

void PresetPrograms::startPolling()
{
    startTimerHz (kPollHz);
}

void PresetPrograms::stopPolling()
{
    stopTimer();
}
