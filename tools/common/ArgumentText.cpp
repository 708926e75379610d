/*
 * Turns the raw argument bytes into JUCE text only after each argument passes as UTF-8, and checks
 * the current folder's path the same way. Both functions write a message into the caller's error
 * string and report failure rather than throwing; bytes are quoted through Utf8Text::describe.
 */
#include "ArgumentText.h"

#include "core/text/Utf8Text.h"

#include <climits>
#include <unistd.h>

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
            // Counts in the message start from 1, so invalid byte 0 of the first argument reads as
            // "argument 1 ... byte 1"; if no position is found, byte 1 is reported.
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

bool ArgumentText::workingFolderIsText (juce::String& error)
{
    // The buffer holds one byte beyond PATH_MAX and starts zeroed, so it stays terminated. getcwd
    // returns null when the path cannot be read or does not fit.
    char path[PATH_MAX + 1] = {};
    if (::getcwd (path, sizeof (path)) == nullptr)
    {
        error = "cannot read the current folder's path";
        return false;
    }
    if (!Utf8Text::isValid (path))
    {
        error << "the current folder's path \"" << Utf8Text::describe (path)
              << "\" is not valid UTF-8; run the tool from another folder";
        return false;
    }
    return true;
}
