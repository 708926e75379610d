#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/tuning/OffsetsState.h"

#include "core/state/SavedState.h"
#include "core/text/NumberText.h"

#include <cmath>

// The saved state is the parameter tree as XML (root "PARAMS", one "PARAM" with "id" and "value" per
// parameter) in the framework's binary wrapping. It arrives from settings files and from files anyone can
// hand the user, so it is treated as outside input: SavedState checks the bytes and keeps only the
// state's own structure before anything here sees it. Beside the parameters, the root carries graph="1"
// while the editor's pitch graph is shown, and follow="1" while Follow is on; absent or any other value
// means off (states older than Follow load with it off). editorScale="1.5" is the editor's size when it
// is not the design's; a value out of range is clamped, an unreadable one ignored.

std::unique_ptr<juce::XmlElement> TuneProcessor::stateXml()
{
    auto xml = SavedState::toXml (apvts.copyState());
    if (xml != nullptr)
    {
        OffsetsState::write (*xml, stepOffsets.load());
        if (graphShown.load())
            xml->setAttribute (stateGraphAttribute, "1");
        if (const float scale = editorScale.load(); scale != 1.0f)
            xml->setAttribute (stateEditorScaleAttribute, juce::String (NumberText::shortest (scale)));
        if (followOn.load())
            xml->setAttribute (stateFollowAttribute, "1");
    }
    return xml;
}

void TuneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = stateXml())
        copyXmlToBinary (*xml, destData);
}

namespace
{
/** A value that does not read as a finite number would reach the parameters as NaN or infinity;
    such a child is dropped, so the parameter keeps its current value as if the blob had not named it. */
void dropNonFiniteValues (juce::XmlElement& root)
{
    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->hasAttribute ("value"))
        {
            const auto value = NumberText::toDouble (
                NumberText::trimmed (child->getStringAttribute ("value").toStdString()));
            if (!value || !std::isfinite ((float) *value))
                root.removeChildElement (child, true);
        }
        child = next;
    }
}
} // namespace

void TuneProcessor::completeState (juce::XmlElement& root) const
{
    dropNonFiniteValues (root);
    keepParametersTheStateDoesNotName (root);
}

void TuneProcessor::keepParametersTheStateDoesNotName (juce::XmlElement& root) const
{
    // The tree would reset a parameter without a child to its default; a partial state (an older file,
    // a hand-written one) should change only what it names.
    for (auto* base : getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (param == nullptr || root.getChildByAttribute ("id", param->getParameterID()) != nullptr)
            continue;
        // A host may have written NaN into a parameter: it gets its default, not a NaN the XML writer
        // cannot print (the framework's conversion of it to int is undefined).
        float value = param->convertFrom0to1 (param->getValue());
        if (!std::isfinite (value))
            value = param->convertFrom0to1 (param->getDefaultValue());
        // Every state written since Natural (or MIDI Targets) exists names it: one without it is older,
        // and its sound was that of the default (Natural 0, MIDI Targets off).
        const auto id = param->getParameterID();
        if (id == TuneParameters::natural || id == TuneParameters::midiTargets)
            value = param->convertFrom0to1 (param->getDefaultValue());
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", param->getParameterID());
        child->setAttribute ("value", SavedState::valueText (value));
    }
}

juce::StringArray TuneProcessor::parameterIds() const
{
    juce::StringArray ids;
    for (auto* base : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (base))
            ids.add (param->getParameterID());
    return ids;
}

void TuneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
    {
        refusedStates.fetch_add (1);
        return;
    }
    auto xml = SavedState::readBlob (data, (size_t) sizeInBytes, parameterIds());
    if (xml == nullptr)
    {
        refusedStates.fetch_add (1);
        return;
    }

    // Read, then removed: the parameter tree must not carry it as a property.
    graphShown.store (xml->getStringAttribute (stateGraphAttribute) == "1");
    xml->removeAttribute (stateGraphAttribute);
    // The schema kept it only as a finite number.
    const auto scaleText = xml->getStringAttribute (stateEditorScaleAttribute).toStdString();
    const double scale = NumberText::toDouble (NumberText::trimmed (scaleText)).value_or (1.0);
    editorScale.store ((float) juce::jlimit ((double) minEditorScale, (double) maxEditorScale, scale));
    xml->removeAttribute (stateEditorScaleAttribute);
    // Follow needs the live detection: a session saved while following goes on following.
    const bool follow = xml->getStringAttribute (stateFollowAttribute) == "1";
    followOn.store (follow);
    if (follow)
        liveDetection.setEnabled (true);
    xml->removeAttribute (stateFollowAttribute);

    const auto offsets = OffsetsState::read (*xml);
    OffsetsState::strip (*xml);
    completeState (*xml);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
    stepOffsets.store (offsets);

    // A session that turns low latency on or off is told to the host now, from the restoring thread
    // (never the audio thread), so that its first block already plays at the latency it restored.
    reportLowLatencySwitch();
}
