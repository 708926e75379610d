#include "TuneProcessor.h"

#include <cmath>

// The saved state is the parameter tree as XML (root "PARAMS", one "PARAM" with "id" and "value" per
// parameter) in the framework's binary wrapping. It arrives from settings files and from files anyone can
// hand the user, so it is treated as outside input.

void TuneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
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
            const auto text = child->getStringAttribute ("value").trim();
            const double v = text.getDoubleValue();
            if (!std::isfinite (v) || !std::isfinite ((float) v) || text.containsIgnoreCase ("nan") ||
                text.containsIgnoreCase ("inf"))
                root.removeChildElement (child, true);
        }
        child = next;
    }
}
} // namespace

void TuneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    dropNonFiniteValues (*xml);
    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}
