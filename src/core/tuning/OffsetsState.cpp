/*
 * Writes the nonzero step offsets as STEP children of one OFFSETS element and reads them back with
 * strict parsers, keeping the first usable STEP of each index. strip() removes the element so that
 * the rest of the root can become the parameter tree.
 */
#include "core/tuning/OffsetsState.h"

#include "core/text/NumberText.h"

#include <cmath>

namespace
{
// Strict readers: the whole (trimmed) text must be the number, so "7x", "1e400" or "nan" do not pass.
bool readIndex (const juce::String& text, int& index)
{
    const auto t = text.trim();
    // After trimming, one or two digits are allowed, so "07" reads as 7 while "+7" is refused;
    // value_or(-1) makes a failed parse fail the range test.
    if (t.isEmpty() || t.length() > 2 || !t.containsOnly ("0123456789"))
        return false;
    index = (int) NumberText::toInteger (t.toStdString()).value_or (-1);
    return index >= 0 && index < StepOffsets::numSteps;
}

bool readCents (const juce::String& text, double& cents)
{
    const auto value = NumberText::toDouble (NumberText::trimmed (text.toStdString()));
    if (!value || !std::isfinite (*value))
        return false;
    cents = *value;
    return true;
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
        // Written with one decimal, whatever the locale, so -10 becomes "-10.0".
        step->setAttribute ("cents", juce::String (NumberText::fixed (offsets[(size_t) k], 1)));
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
        // The first usable STEP of an index counts (the state's one rule, see StateSchema).
        if (!readIndex (step->getStringAttribute ("index"), index) || seen[index] ||
            !readCents (step->getStringAttribute ("cents"), cents))
            continue;
        // An index is marked only after its cents read well, so an unusable STEP does not block a
        // later one with the same index.
        seen[index] = true;
        offsets[(size_t) index] = StepOffsets::sanitise (cents);
    }
    return offsets;
}

void OffsetsState::strip (juce::XmlElement& root)
{
    while (auto* list = root.getChildByName (tag))
        root.removeChildElement (list, true);
}
