#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <string_view>

/** Bytes from outside (state blobs, command-line arguments, file names) become text only through
    here: JUCE's UTF-8 decoding trusts its input and reads past the end of malformed sequences. */
namespace Utf8Text
{
/** The offset of the first byte that is not part of well-formed UTF-8 (no overlong forms, no
    surrogates, nothing above U+10FFFF), or nullopt when every byte is. */
std::optional<size_t> firstInvalidByte (std::string_view bytes);

inline bool isValid (std::string_view bytes)
{
    return !firstInvalidByte (bytes).has_value();
}

/** The text, when the bytes are well-formed UTF-8 without NUL; nullopt otherwise. */
std::optional<juce::String> toString (std::string_view bytes);

/** The bytes for a message, as Utf8Bytes::shown() writes them: printable text as it is, control
    characters and bytes that are not UTF-8 escaped. */
juce::String describe (std::string_view bytes);
} // namespace Utf8Text
