#include "core/text/Utf8Text.h"

#include <limits>

namespace
{
/** The length of the well-formed sequence starting at bytes[i], or 0 if there is none. */
size_t sequenceLength (std::string_view bytes, size_t i)
{
    const auto byteAt = [&bytes] (size_t k) { return (unsigned char) bytes[k]; };
    const unsigned char lead = byteAt (i);
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
    {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // overlong below
        if (lead == 0xed)
            high = 0x9f; // surrogates above
    }
    else if (lead >= 0xf0 && lead <= 0xf4)
    {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // overlong below
        if (lead == 0xf4)
            high = 0x8f; // beyond U+10FFFF above
    }
    else
        return 0;

    if (bytes.size() - i < length)
        return 0;
    if (byteAt (i + 1) < low || byteAt (i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if ((byteAt (i + k) & 0xc0) != 0x80)
            return 0;
    return length;
}
} // namespace

std::optional<size_t> Utf8Text::firstInvalidByte (std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();)
    {
        const size_t length = sequenceLength (bytes, i);
        if (length == 0)
            return i;
        i += length;
    }
    return std::nullopt;
}

std::optional<juce::String> Utf8Text::toString (std::string_view bytes)
{
    if (bytes.size() > (size_t) std::numeric_limits<int>::max() || !isValid (bytes) ||
        bytes.find ('\0') != std::string_view::npos)
        return std::nullopt;
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

juce::String Utf8Text::describe (std::string_view bytes)
{
    std::string shown;
    for (size_t i = 0; i < bytes.size();)
    {
        const size_t length = sequenceLength (bytes, i);
        if (length == 0 || bytes[i] == '\0')
        {
            static const char* const hex = "0123456789ABCDEF";
            const auto b = (unsigned char) bytes[i];
            shown += "\\x";
            shown += hex[b >> 4];
            shown += hex[b & 15];
            ++i;
        }
        else
        {
            shown.append (bytes.data() + i, length);
            i += length;
        }
    }
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}
