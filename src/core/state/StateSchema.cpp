/*
 * Declares the state's allowed structure as a table of element rules and copies a parsed document
 * through it into a fresh XmlElement. keep() walks the rules recursively: it checks each declared
 * attribute with checkedValue(), then places each source child under at most one child rule of its
 * tag. clean() adds only the root tag check. A kept value is the attribute's decoded text, or its
 * trimmed text for numbers, never reformatted.
 */
#include "core/state/StateSchema.h"

#include "core/text/NumberText.h"
#include "core/text/Utf8Text.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace
{
using namespace StateSchema;

// The root's own attributes are optional, and an invalid one drops only itself. PARAM may repeat
// without limit but with distinct ids; OFFSETS appears at most once, and its STEPs have distinct
// indexes.
const ElementRule stateRule{
    "PARAMS",
    nullptr,
    1,
    {{"graph", Check::exactlyOne, false, false},
     {"editorScale", Check::finiteNumber, false, false},
     {"follow", Check::exactlyOne, false, false}},
    {
        {"PARAM",
         "id",
         std::numeric_limits<int>::max(),
         {{"id", Check::parameterId, true, true}, {"value", Check::finiteNumber, true, true}},
         {}},
        {"OFFSETS",
         nullptr,
         1,
         {},
         {{"STEP",
           "index",
           std::numeric_limits<int>::max(),
           {{"index", Check::stepIndex, true, true}, {"cents", Check::finiteNumber, true, true}},
           {}}}},
    }};

/** The value to keep for an attribute, or nullopt when it fails its check. */
std::optional<juce::String> checkedValue (Check check, const std::string& raw, const juce::StringArray& ids)
{
    const auto text = Utf8Text::toString (raw);
    if (!text)
        return std::nullopt;
    // Only finiteNumber uses the trimmed form, so " 1.5 " is kept as "1.5"; the other checks
    // compare the raw bytes, so " 1" fails exactlyOne.
    const auto number = NumberText::trimmed (raw);
    switch (check)
    {
        case Check::parameterId:
            return ids.contains (*text) ? text : std::nullopt;
        case Check::finiteNumber:
        {
            // Parameters and offsets are floats: a value beyond a float's range would become infinite.
            const auto value = NumberText::toDouble (number);
            if (!value || !(std::abs (*value) <= (double) std::numeric_limits<float>::max()))
                return std::nullopt;
            return juce::String (std::string (number));
        }
        case Check::stepIndex:
        {
            // Accepts "0" to "9" or "10" to "99" with no leading zero, so "07", "+7" and " 7" are
            // refused; "24" passes this shape test but not the range test after it.
            const bool canonical = !raw.empty() && raw.size() <= 2 && (raw.size() == 1 || raw[0] != '0') &&
                                   raw.find_first_not_of ("0123456789") == std::string::npos;
            return canonical && NumberText::toInteger (raw).value_or (24) <= 23 ? text : std::nullopt;
        }
        case Check::exactlyOne:
            return raw == "1" ? text : std::nullopt;
    }
    return std::nullopt;
}

/** The element as the rule keeps it, or nullptr when a required or decisive attribute fails. */
std::unique_ptr<juce::XmlElement> keep (const BoundedXml::Element& source, const ElementRule& rule,
                                        const juce::StringArray& ids)
{
    auto kept = std::make_unique<juce::XmlElement> (rule.tag);
    for (const auto& attribute : rule.attributes)
    {
        const auto* raw = source.attribute (attribute.name);
        if (raw == nullptr)
        {
            if (attribute.required)
                return nullptr;
            continue;
        }
        if (const auto value = checkedValue (attribute.check, *raw, ids))
            kept->setAttribute (attribute.name, *value);
        else if (attribute.invalidDropsItem)
            return nullptr;
    }

    std::vector<int> counts (rule.children.size(), 0);
    std::vector<std::set<std::string>> keysSeen (rule.children.size());
    for (const auto& child : source.children)
        for (size_t r = 0; r < rule.children.size(); ++r)
        {
            const auto& childRule = rule.children[r];
            // A child of a tag already at its limit, such as a second OFFSETS, is skipped.
            if (child.tag != childRule.tag || counts[r] >= childRule.maxCount)
                continue;
            auto keptChild = keep (child, childRule, ids);
            // A failing child is dropped before it claims its key or a count slot, so a later
            // usable sibling with the same key is still kept.
            if (keptChild == nullptr)
                break;
            // keep() succeeded, and each keyed rule in the table marks its key attribute as
            // required, so the attribute exists here.
            if (childRule.keyAttribute != nullptr &&
                !keysSeen[r].insert (*child.attribute (childRule.keyAttribute)).second)
                break; // a repeated key: the first one counts
            ++counts[r];
            kept->addChildElement (keptChild.release());
            break;
        }
    return kept;
}
} // namespace

const ElementRule& StateSchema::root()
{
    return stateRule;
}

std::unique_ptr<juce::XmlElement> StateSchema::clean (const BoundedXml::Element& document,
                                                      const juce::StringArray& parameterIds)
{
    if (document.tag != stateRule.tag)
        return nullptr;
    return keep (document, stateRule, parameterIds);
}
