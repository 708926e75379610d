#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

/** Reading a saved state from bytes anyone may have handed the user (a host session, a preset, the
    app's settings file): the bytes are checked before any of them becomes a juce::String or reaches
    JUCE's XML parser, and what comes back holds only the state's own structure (StateSchema). */
namespace SavedState
{
/** The largest XML text a state may have; today's states are about 3 KB. */
inline constexpr size_t maxXmlBytes = 1 << 20;

/** The XML text inside the framework's binary wrapping ("VC2!", a 32-bit little-endian length, the
    text, a NUL), or nullopt when the bytes are not so wrapped or the length does not fit the block. */
std::optional<std::string_view> unwrap (const void* data, size_t sizeInBytes);

/** The clean state of a wrapped blob, or nullptr when the blob is not a readable Mirvane state. */
std::unique_ptr<juce::XmlElement> readBlob (const void* data, size_t sizeInBytes,
                                            const juce::StringArray& parameterIds);

/** A number as the state writes it: "100.0" for a whole number, otherwise the shortest text that reads
    back as the same double. The framework's own conversion follows the C++ global locale, which a host
    may have set to one with a decimal comma. */
juce::String valueText (double value);

/** The parameter tree as the state's XML, every number in it written by valueText(). */
std::unique_ptr<juce::XmlElement> toXml (const juce::ValueTree& tree);

/** The clean state of the same XML as plain text, or nullptr when it is not a readable Mirvane state. */
std::unique_ptr<juce::XmlElement> readText (std::string_view xmlText, const juce::StringArray& parameterIds);
} // namespace SavedState
