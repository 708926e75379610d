/*
 * Parses bounded XML. parse first rejects text that is oversize, invalid UTF-8 or holds disallowed
 * characters, then a Reader walks it once with a single position. It skips a byte order mark, an
 * optional declaration, and whitespace and comments, then builds the root element's tree without
 * recursion, keeping open elements on a stack of pointers. It then allows only trailing whitespace
 * and comments and requires the end of the text. Name and value lengths, attributes per element,
 * total elements and depth are checked as it goes.
 */
#include "core/state/BoundedXml.h"

#include "core/text/Utf8Text.h"

namespace
{
using BoundedXml::Element;
using BoundedXml::Limits;

bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNameStart (char c)
{
    const auto b = (unsigned char) c;
    // Every byte from 0x80 up counts as a name character, so multi-byte UTF-8 names pass without
    // decoding; parse has already checked the encoding.
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' || b == ':' || b >= 0x80;
}

bool isNameChar (char c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

/** A code point XML 1.0 allows in a document. */
bool isXmlChar (unsigned long c)
{
    // Leaves out the surrogates 0xd800 .. 0xdfff and 0xfffe, 0xffff.
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) ||
           (c >= 0x10000 && c <= 0x10ffff);
}

// Encodes c as one to four UTF-8 bytes; example: 0xe9 gives 0xc0 | 3 = 0xc3, then 0x80 | 0x29 =
// 0xa9. Callers pass only code points isXmlChar accepts.
void appendUtf8 (std::string& out, unsigned long c)
{
    if (c < 0x80)
        out += (char) c;
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

/** No control characters but tab and line ends, and none of U+FFFE, U+FFFF (the text is valid UTF-8). */
bool onlyXmlChars (std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto b = (unsigned char) text[i];
        // Below 0x20 only tab, line feed and carriage return are kept.
        if (b < 0x20 && !isSpace ((char) b))
            return false;
        if (b == 0xef && i + 2 < text.size() && (unsigned char) text[i + 1] == 0xbf &&
            ((unsigned char) text[i + 2] == 0xbe || (unsigned char) text[i + 2] == 0xbf))
            return false;
    }
    return true;
}

/** A cursor over the text. Every step consumes at least one byte or fails, so parsing ends. */
class Reader
{
public:
    Reader (std::string_view t, const Limits& l)
        : text (t)
        , limits (l)
    {
    }

    std::optional<Element> document()
    {
        // A UTF-8 byte order mark is skipped.
        if (startsWith ("\xef\xbb\xbf"))
            pos += 3;
        // "<?xml" is a declaration only when followed by whitespace or '?', so "<?xml-stylesheet"
        // is not one and miscellany then rejects it as a processing instruction.
        if (startsWith ("<?xml") && pos + 5 < text.size() &&
            (isSpace (text[pos + 5]) || text[pos + 5] == '?'))
            if (!declaration())
                return std::nullopt;
        if (!miscellany())
            return std::nullopt;

        auto root = rootElement();
        // After the root, only whitespace and comments may follow, and they must reach the last
        // byte.
        if (!root || !miscellany() || pos != text.size())
            return std::nullopt;
        return root;
    }

private:
    bool atEnd() const { return pos >= text.size(); }
    bool startsWith (std::string_view s) const { return text.substr (pos, s.size()) == s; }

    void skipSpace()
    {
        while (!atEnd() && isSpace (text[pos]))
            ++pos;
    }

    bool expect (std::string_view s)
    {
        if (!startsWith (s))
            return false;
        pos += s.size();
        return true;
    }

    /** Whitespace and comments. A processing instruction or DOCTYPE is not accepted here. */
    bool miscellany()
    {
        for (;;)
        {
            skipSpace();
            if (startsWith ("<!--"))
            {
                if (!comment())
                    return false;
                continue;
            }
            // Anything else, a start tag or stray text, is left for the caller to judge.
            return !startsWith ("<?") && !startsWith ("<!");
        }
    }

    bool comment()
    {
        pos += 4;
        // The first "--" must begin the "-->", which rejects "--" inside a comment; "<!-- a--b
        // -->" fails.
        const auto end = text.find ("--", pos);
        if (end == std::string_view::npos || text.substr (end, 3) != "-->")
            return false; // unterminated, or "--" inside a comment
        pos = end + 3;
        return true;
    }

    std::optional<std::string> name()
    {
        if (atEnd() || !isNameStart (text[pos]))
            return std::nullopt;
        const size_t start = pos;
        while (!atEnd() && isNameChar (text[pos]))
            if (++pos - start > limits.maxNameBytes)
                return std::nullopt;
        return std::string (text.substr (start, pos - start));
    }

    /** After '&': one of the five predefined entities or a character reference, up to ';'. */
    bool reference (std::string& out)
    {
        static const std::pair<std::string_view, char> named[] = {
            {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"quot;", '"'}, {"apos;", '\''}};
        // The entity text includes its ';', so "&lt" without one matches nothing here.
        for (const auto& [entity, character] : named)
            if (expect (entity))
            {
                out += character;
                return true;
            }
        if (!expect ("#"))
            return false;
        const bool hex = expect ("x");
        unsigned long code = 0;
        int digits = 0;
        for (; !atEnd() && text[pos] != ';'; ++pos)
        {
            const char c = text[pos];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            // At most eight digits, so code stays within 32 bits: 0xffffffff or 99999999. Leading
            // zeros count, so "&#000000065;" fails.
            if (digit < 0 || ++digits > 8)
                return false;
            code = code * (hex ? 16u : 10u) + (unsigned long) digit;
        }
        // Example: "&#x41;" gives 0x41, appended as 'A'; "&#0;" fails isXmlChar.
        if (digits == 0 || !expect (";") || !isXmlChar (code))
            return false;
        appendUtf8 (out, code);
        return true;
    }

    std::optional<std::string> quotedValue()
    {
        if (atEnd() || (text[pos] != '"' && text[pos] != '\''))
            return std::nullopt;
        const char quote = text[pos++];
        std::string value;
        while (!atEnd() && text[pos] != quote)
        {
            const char c = text[pos];
            // A raw '<' in an attribute value is not well-formed XML.
            if (c == '<')
                return std::nullopt;
            if (c == '&')
            {
                ++pos;
                if (!reference (value))
                    return std::nullopt;
            }
            else
            {
                value += c;
                ++pos;
            }
            // Checked after each character or reference, so the limit applies to the decoded
            // value.
            if (value.size() > limits.maxValueBytes)
                return std::nullopt;
        }
        // Fails when the text ends before the closing quote.
        if (!expect (std::string_view (&quote, 1)))
            return std::nullopt;
        return value;
    }

    /** After "<?xml": version 1.x, encoding UTF-8 if named, standalone yes or no, then "?>". */
    bool declaration()
    {
        pos += 5;
        bool hasVersion = false;
        for (;;)
        {
            const size_t before = pos;
            skipSpace();
            if (expect ("?>"))
                return hasVersion;
            // Nothing was skipped, so there was no whitespace before this pair, as in
            // version="1.0"encoding=...
            if (pos == before)
                return false;
            const auto key = name();
            skipSpace();
            if (!key || !expect ("="))
                return false;
            skipSpace();
            const auto value = quotedValue();
            if (!value)
                return false;
            if (*key == "version")
                hasVersion = value->size() >= 3 && value->compare (0, 2, "1.") == 0 &&
                             value->find_first_not_of ("0123456789", 2) == std::string::npos;
            else if (*key == "encoding")
            {
                if (*value != "UTF-8" && *value != "utf-8")
                    return false;
            }
            else if (*key != "standalone" || (*value != "yes" && *value != "no"))
                return false;
            // Version must be the first pair; a later pair seen while hasVersion is false ends the
            // read.
            if (!hasVersion)
                return false; // version comes first
        }
    }

    /** After '<' and the tag name: attributes, then "/>" (true in selfClosed) or ">". */
    bool attributes (Element& element, bool& selfClosed)
    {
        for (;;)
        {
            const size_t before = pos;
            skipSpace();
            if (expect ("/>"))
            {
                selfClosed = true;
                return true;
            }
            if (expect (">"))
            {
                selfClosed = false;
                return true;
            }
            // Without whitespace between pairs, as in a="1"b="2", the tag is rejected; so is one
            // more attribute than maxAttributes.
            if (pos == before || (int) element.attributes.size() >= limits.maxAttributes)
                return false; // attributes are separated by whitespace
            auto key = name();
            skipSpace();
            if (!key || !expect ("="))
                return false;
            skipSpace();
            auto value = quotedValue();
            if (!value || element.attribute (*key) != nullptr)
                return false; // a repeated attribute is not well-formed
            element.attributes.emplace_back (std::move (*key), std::move (*value));
        }
    }

    /** Text between tags: checked (its references must be valid) and dropped. */
    bool characterData()
    {
        // Each reference is decoded into scratch only to check it, then discarded.
        std::string scratch;
        while (!atEnd() && text[pos] != '<')
        {
            if (text[pos] == '&')
            {
                ++pos;
                if (!reference (scratch))
                    return false;
                scratch.clear();
            }
            else if (startsWith ("]]>"))
                return false;
            else
                ++pos;
        }
        return true;
    }

    /** The root element and everything inside it, without recursion: path holds the open elements. */
    std::optional<Element> rootElement()
    {
        Element root;
        std::vector<Element*> path;
        int elements = 0;

        // Returns nullopt on failure, else whether the tag closed itself; every element, the root
        // included, counts against maxElements.
        auto open = [&] (Element& element) -> std::optional<bool>
        {
            ++pos; // '<'
            if (++elements > limits.maxElements)
                return std::nullopt;
            auto tag = name();
            if (!tag)
                return std::nullopt;
            element.tag = std::move (*tag);
            bool selfClosed = false;
            if (!attributes (element, selfClosed))
                return std::nullopt;
            return selfClosed;
        };

        if (!startsWith ("<"))
            return std::nullopt;
        const auto rootClosed = open (root);
        if (!rootClosed)
            return std::nullopt;
        if (*rootClosed)
            return root;
        // The pointers in path stay valid: a children vector grows only while its element is
        // innermost, and none of its earlier children is then on path.
        path.push_back (&root);

        while (!path.empty())
        {
            // Text that ends with elements still open is rejected.
            if (atEnd())
                return std::nullopt;
            if (startsWith ("</"))
            {
                pos += 2;
                const auto tag = name();
                skipSpace();
                // An end tag must name the innermost open element; whitespace may come before '>'.
                if (!tag || *tag != path.back()->tag || !expect (">"))
                    return std::nullopt;
                path.pop_back();
            }
            else if (startsWith ("<!--"))
            {
                if (!comment())
                    return std::nullopt;
            }
            else if (startsWith ("<!") || startsWith ("<?"))
                return std::nullopt; // CDATA, DOCTYPE, a declaration or instruction inside the tree
            else if (startsWith ("<"))
            {
                // Example: with maxDepth 8 and the root at depth 1, a start tag met while eight
                // elements are open fails.
                if ((int) path.size() >= limits.maxDepth)
                    return std::nullopt;
                auto& children = path.back()->children;
                children.emplace_back();
                const auto closed = open (children.back());
                if (!closed)
                    return std::nullopt;
                // Only an element that did not close itself is opened as the new innermost.
                if (!*closed)
                    path.push_back (&children.back());
            }
            else if (!characterData())
                return std::nullopt;
        }
        return root;
    }

    std::string_view text;
    const Limits& limits;
    size_t pos = 0;
};
} // namespace

const std::string* BoundedXml::Element::attribute (std::string_view attributeName) const
{
    for (const auto& [key, value] : attributes)
        if (key == attributeName)
            return &value;
    return nullptr;
}

std::optional<Element> BoundedXml::parse (std::string_view text, const Limits& limits)
{
    // Encoding and character checks cover the whole text here, so Reader tests only structure.
    if (text.size() > limits.maxBytes || !Utf8Text::isValid (text) || !onlyXmlChars (text))
        return std::nullopt;
    return Reader (text, limits).document();
}
