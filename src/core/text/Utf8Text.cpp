/*
 * Connects Utf8Bytes to juce::String: bytes become a String only after they pass the checks.
 */
#include "core/text/Utf8Text.h"

#include "core/text/Utf8Bytes.h"

#include <limits>

std::optional<size_t> Utf8Text::firstInvalidByte (std::string_view bytes)
{
    return Utf8Bytes::firstInvalidByte (bytes);
}

std::optional<juce::String> Utf8Text::toString (std::string_view bytes)
{
    // The length must fit the int that fromUTF8 takes, and an embedded NUL is refused as well.
    if (bytes.size() > (size_t) std::numeric_limits<int>::max() || !isValid (bytes) ||
        bytes.find ('\0') != std::string_view::npos)
        return std::nullopt;
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

juce::String Utf8Text::describe (std::string_view bytes)
{
    const auto shown = Utf8Bytes::shown (bytes);
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}
