/*
 * Checks UTF-8 one sequence at a time with sequenceLength(), which tests the lead byte, a narrowed
 * range for the second byte, and the continuation bytes. firstInvalidByte() steps through the text
 * by those lengths. shown() decodes each valid sequence to decide whether it is copied as it is or
 * written as an escape.
 */
#include "core/text/Utf8Bytes.h"

namespace
{
/** The code point of a well-formed sequence of the given length. */
char32_t decode (std::string_view bytes, size_t i, size_t length)
{
    // Called only with a length that sequenceLength() returned, so every byte exists. For example,
    // 0xC3 0xA9 gives (0x03 << 6) | 0x29 = U+00E9.
    const auto b = [&] (size_t k) { return (char32_t) (unsigned char) bytes[i + k]; };
    switch (length)
    {
        case 1:
            return b (0);
        case 2:
            return ((b (0) & 0x1f) << 6) | (b (1) & 0x3f);
        case 3:
            return ((b (0) & 0x0f) << 12) | ((b (1) & 0x3f) << 6) | (b (2) & 0x3f);
        default:
            return ((b (0) & 0x07) << 18) | ((b (1) & 0x3f) << 12) | ((b (2) & 0x3f) << 6) | (b (3) & 0x3f);
    }
}

bool mustBeEscaped (char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendHex (std::string& out, unsigned value, int digits)
{
    static const char* const hex = "0123456789ABCDEF";
    for (int d = digits - 1; d >= 0; --d)
        out += hex[(value >> (4 * d)) & 15];
}
} // namespace

size_t Utf8Bytes::sequenceLength (std::string_view bytes, size_t i)
{
    const auto byteAt = [&bytes] (size_t k) { return (unsigned char) bytes[k]; };
    const unsigned char lead = byteAt (i);
    if (lead < 0x80)
        return 1;

    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // allowed range of the second byte
    // Continuation bytes, 0xC0 and 0xC1 (which could start only overlong forms) and 0xF5 and above
    // fall through to return 0.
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

    // A sequence cut off by the end of the text is refused rather than read past.
    if (bytes.size() - i < length)
        return 0;
    // E0 80 80, an overlong NUL, fails the 0xA0 floor, and ED A0 80, a surrogate, fails the 0x9F
    // ceiling.
    if (byteAt (i + 1) < low || byteAt (i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if ((byteAt (i + k) & 0xc0) != 0x80)
            return 0;
    return length;
}

std::optional<size_t> Utf8Bytes::firstInvalidByte (std::string_view bytes)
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

std::string Utf8Bytes::shown (std::string_view bytes)
{
    std::string out;
    out.reserve (bytes.size());
    for (size_t i = 0; i < bytes.size();)
    {
        const size_t length = sequenceLength (bytes, i);
        if (length == 0)
        {
            // Only the bad byte is escaped; scanning resumes at the next byte, so the text after
            // it is still shown.
            out += "\\x";
            appendHex (out, (unsigned char) bytes[i], 2);
            ++i;
            continue;
        }
        const char32_t c = decode (bytes, i, length);
        if (!mustBeEscaped (c))
            out.append (bytes.data() + i, length);
        else if (c < 0x80)
        {
            out += "\\x";
            appendHex (out, (unsigned) c, 2);
        }
        else
        {
            out += "\\u";
            appendHex (out, (unsigned) c, 4);
        }
        i += length;
    }
    return out;
}
