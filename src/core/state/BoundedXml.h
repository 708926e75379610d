#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/** A small, bounded XML reader for the saved state: one forward pass over the bytes, so it always
    returns, and in time proportional to the input. It reads well-formed UTF-8 XML 1.0 with elements,
    attributes, comments, text (which is checked and dropped), the five predefined entities and
    character references, and at most one XML declaration, at the very start. Anything else (a DOCTYPE,
    other entities, processing instructions, CDATA, a second declaration) makes the whole input unreadable.
    Every string in the result is well-formed UTF-8 without NUL or control characters. */
namespace BoundedXml
{
struct Limits
{
    size_t maxBytes = 1 << 20;
    int maxDepth = 8;       ///< the root is depth 1
    int maxElements = 4096; ///< in the whole document
    int maxAttributes = 32; ///< per element
    size_t maxNameBytes = 64;
    size_t maxValueBytes = 4096; ///< per attribute value, after references are replaced
};

struct Element
{
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes; ///< in document order, names unique
    std::vector<Element> children;

    /** The attribute's value, or nullptr when the element has none of that name. */
    const std::string* attribute (std::string_view name) const;
};

/** The root element, or nullopt when the text is not such a document within the limits. */
std::optional<Element> parse (std::string_view text, const Limits& limits = {});
} // namespace BoundedXml
