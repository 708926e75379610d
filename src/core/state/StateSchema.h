#pragma once

#include "core/state/BoundedXml.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/** The saved state's structure, declared in one place: what restore keeps of a parsed document.
    Everything the declaration does not name (other tags, attributes, repeated keys) is dropped.

        <PARAMS graph="1" editorScale="1.5" follow="1">
                                             graph and follow kept only as "1" (the pitch graph is
                                             shown; Follow is on); editorScale a finite number (the
                                             editor's size)
          <PARAM id="amount" value="100.0"/> one per known parameter ID; value a finite number
          <OFFSETS>                          at most one
            <STEP index="7" cents="-10.0"/>  index 0..23; cents a finite number
          </OFFSETS>
        </PARAMS>

    One rule for repeated keys: the first usable entry counts. An entry whose value is missing or
    unusable is dropped before it can claim its key, so a later usable one is kept; a parameter that
    no usable entry names keeps its current value.

    To add a child, add a rule to the table in StateSchema.cpp. */
namespace StateSchema
{
enum class Check
{
    parameterId,  ///< one of the processor's parameter IDs, exactly
    finiteNumber, ///< a decimal number such as "-12.5" or "1e-05" (surrounding spaces allowed) that
                  ///< is finite as a float
    stepIndex,    ///< "0" to "23"
    exactlyOne    ///< the text "1"
};

struct AttributeRule
{
    const char* name;
    Check check;
    bool required;         ///< an element without it is dropped
    bool invalidDropsItem; ///< a value that fails the check drops the element (else only the attribute)
};

struct ElementRule
{
    const char* tag;
    const char* keyAttribute; ///< unique among siblings (the first counts); nullptr for none
    int maxCount;             ///< among siblings of this tag (the first ones count)
    std::vector<AttributeRule> attributes;
    std::vector<ElementRule> children;
};

/** The root's rule: PARAMS and everything it may hold. */
const ElementRule& root();

/** The document reduced to the declared structure, with values checked; nullptr when its root is not
    PARAMS. Parameter IDs are those the processor has. */
std::unique_ptr<juce::XmlElement> clean (const BoundedXml::Element& document,
                                         const juce::StringArray& parameterIds);
} // namespace StateSchema
