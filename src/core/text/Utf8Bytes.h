#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/** UTF-8 checked byte by byte, without any framework (the Scala reader and the state reader use it;
    Utf8Text builds on it). */
namespace Utf8Bytes
{
/** The length of the well-formed sequence starting at bytes[i] (no overlong forms, no surrogates,
    nothing above U+10FFFF), or 0 when there is none. */
size_t sequenceLength (std::string_view bytes, size_t i);

/** The offset of the first byte that is not part of well-formed UTF-8, or nullopt when every byte is. */
std::optional<size_t> firstInvalidByte (std::string_view bytes);

/** Text from outside (a file, an argument) as it may be quoted in a message on a terminal or in the
    editor: well-formed printable text as it is; a control character (C0, DEL, C1) as \xHH or \uHHHH,
    a bidirectional embedding, override or isolate as \uHHHH (either could retitle or clear a terminal,
    or reorder what is shown); a byte that is not UTF-8 as \xHH. */
std::string shown (std::string_view bytes);
} // namespace Utf8Bytes
