#include "core/tuning/OffsetsState.h"

#include <cmath>
#include <cstdlib>

namespace
{
// Strict readers: the whole (trimmed) text must be the number, so "7x", "1e400" or "nan" do not pass.
bool readIndex (const juce::String& text, int& index)
{
    const auto t = text.trim();
    if (t.isEmpty() || t.length() > 2 || !t.containsOnly ("0123456789"))
        return false;
    index = t.getIntValue();
    return index >= 0 && index < StepOffsets::numSteps;
}

bool readCents (const juce::String& text, double& cents)
{
    const auto t = text.trim().toStdString();
    if (t.empty() || t.size() > 64)
        return false;
    char* end = nullptr;
    cents = std::strtod (t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite (cents);
}
} // namespace

void OffsetsState::write (juce::XmlElement& root, const StepOffsets::Set& offsets)
{
    if (StepOffsets::allZero (offsets))
        return;
    auto* list = root.createNewChildElement (tag);
    for (int k = 0; k < StepOffsets::numSteps; ++k)
    {
        if (offsets[(size_t) k] == 0.0f)
            continue;
        auto* step = list->createNewChildElement ("STEP");
        step->setAttribute ("index", k);
        step->setAttribute ("cents", juce::String (offsets[(size_t) k], 1));
    }
}

StepOffsets::Set OffsetsState::read (const juce::XmlElement& root)
{
    StepOffsets::Set offsets{};
    const auto* list = root.getChildByName (tag);
    if (list == nullptr)
        return offsets;

    bool seen[StepOffsets::numSteps] = {};
    for (const auto* step : list->getChildWithTagNameIterator ("STEP"))
    {
        int index = 0;
        double cents = 0.0;
        if (!readIndex (step->getStringAttribute ("index"), index) || seen[index])
            continue;
        seen[index] = true; // the first STEP of an index counts, even when its cents are unusable
        if (readCents (step->getStringAttribute ("cents"), cents))
            offsets[(size_t) index] = StepOffsets::sanitise (cents);
    }
    return offsets;
}

void OffsetsState::strip (juce::XmlElement& root)
{
    while (auto* list = root.getChildByName (tag))
        root.removeChildElement (list, true);
}
