/*
 * Decodes each command-line argument as UTF-8 and stops at the first one that is not valid. In
 * that case it appends a message to error naming the argument and the bad byte, both counted from
 * 1.
 */
#include "ArgumentText.h"

#include "text/Utf8Text.h"

std::optional<juce::StringArray> ArgumentText::decode (const std::vector<std::string>& arguments,
                                                       juce::String& error)
{
    juce::StringArray text;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto& bytes = arguments[i];
        const auto decoded = Utf8Text::toString (bytes);
        if (!decoded)
        {
            // When no byte position is found, the message points at byte 1.
            const auto at = Utf8Text::firstInvalidByte (bytes).value_or (0);
            error << "argument " << (int) i + 1 << " \"" << Utf8Text::describe (bytes)
                  << "\" is not valid UTF-8 (byte " << (int) at + 1
                  << "); names and values are read as UTF-8: rename the file or "
                  << "convert the argument (for example with iconv or convmv)";
            return std::nullopt;
        }
        text.add (*decoded);
    }
    return text;
}
