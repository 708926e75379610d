#include "core/state/SavedState.h"

#include "core/state/BoundedXml.h"
#include "core/state/StateSchema.h"
#include "core/text/NumberText.h"

#include <cmath>

namespace
{
/** The tree as XML, as the framework's createXml() writes it, but every number by valueText(): the
    framework's conversion follows the C++ global locale, and of a NaN (a host may write one into a
    parameter) it is undefined. */
std::unique_ptr<juce::XmlElement> xmlOf (const juce::ValueTree& node)
{
    auto xml = std::make_unique<juce::XmlElement> (node.getType().toString());
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto name = node.getPropertyName (i);
        const auto& value = node.getProperty (name);
        xml->setAttribute (name,
                           value.isDouble() ? SavedState::valueText ((double) value) : value.toString());
    }
    for (int i = 0; i < node.getNumChildren(); ++i)
        xml->addChildElement (xmlOf (node.getChild (i)).release());
    return xml;
}
} // namespace

juce::String SavedState::valueText (double value)
{
    const bool whole = std::isfinite (value) && std::abs (value) < 1e15 && value == std::floor (value);
    return whole ? NumberText::fixed (value, 1) : NumberText::shortest (value);
}

std::unique_ptr<juce::XmlElement> SavedState::toXml (const juce::ValueTree& tree)
{
    if (!tree.isValid())
        return nullptr;
    return xmlOf (tree);
}

std::optional<std::string_view> SavedState::unwrap (const void* data, size_t sizeInBytes)
{
    constexpr size_t headerBytes = 8;
    if (data == nullptr || sizeInBytes <= headerBytes)
        return std::nullopt;
    const auto* bytes = static_cast<const char*> (data);
    if (std::string_view (bytes, 4) != "VC2!")
        return std::nullopt;
    const size_t length = juce::ByteOrder::littleEndianInt (bytes + 4);
    // The text and its terminating NUL must both lie inside the block.
    if (length == 0 || length >= sizeInBytes - headerBytes || bytes[headerBytes + length] != '\0')
        return std::nullopt;
    return std::string_view (bytes + headerBytes, length);
}

std::unique_ptr<juce::XmlElement> SavedState::readBlob (const void* data, size_t sizeInBytes,
                                                        const juce::StringArray& parameterIds)
{
    const auto text = unwrap (data, sizeInBytes);
    if (!text)
        return nullptr;
    return readText (*text, parameterIds);
}

std::unique_ptr<juce::XmlElement> SavedState::readText (std::string_view xmlText,
                                                        const juce::StringArray& parameterIds)
{
    BoundedXml::Limits limits;
    limits.maxBytes = maxXmlBytes;
    const auto document = BoundedXml::parse (xmlText, limits);
    if (!document)
        return nullptr;
    return StateSchema::clean (*document, parameterIds);
}
