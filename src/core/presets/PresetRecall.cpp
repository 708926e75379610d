/*
 * Recalls a clean state as a user edit would. It copies the state and strips the graph and follow
 * attributes and the offsets. It completes any missing parameters, then inside one tuning undo
 * step sets each changed parameter through a host-visible gesture and stores the offsets.
 */
#include "core/presets/PresetRecall.h"

#include "core/TuneProcessor.h"
#include "core/text/NumberText.h"
#include "core/tuning/OffsetsState.h"
#include "core/undo/UndoSteps.h"

void PresetRecall::apply (TuneProcessor& processor, const juce::XmlElement& cleanState)
{
    // A copy, because cleanState is const and attributes are removed from it.
    juce::XmlElement state (cleanState);
    state.removeAttribute (TuneProcessor::stateGraphAttribute);
    state.removeAttribute (TuneProcessor::stateFollowAttribute);
    // Offsets are read before strip drops them from the copy, and are stored last, inside the same
    // step.
    const auto offsets = OffsetsState::read (state);
    OffsetsState::strip (state);
    processor.completeState (state);

    UndoSteps::tuningStep (processor.apvts, processor.stepOffsets,
                           [&]
                           {
                               for (auto* child : state.getChildIterator())
                               {
                                   auto* parameter =
                                       processor.apvts.getParameter (child->getStringAttribute ("id"));
                                   if (parameter == nullptr)
                                       continue;
                                   const auto plain = NumberText::toDouble (NumberText::trimmed (
                                       child->getStringAttribute ("value").toStdString()));
                                   // A value that does not parse as a number leaves that parameter
                                   // as it is.
                                   if (!plain)
                                       continue;
                                   const float normalised = parameter->convertTo0to1 ((float) *plain);
                                   // A parameter already at this value gets no gesture, so the
                                   // host sees only real changes.
                                   if (parameter->getValue() == normalised)
                                       continue;
                                   parameter->beginChangeGesture();
                                   parameter->setValueNotifyingHost (normalised);
                                   parameter->endChangeGesture();
                               }
                               processor.stepOffsets.store (offsets);
                           });
}
