/*
 * Holds the interface language in a process-wide atomic flag backed by a settings file in the user
 * application data folder. english() parses the file's "lang" property on the first call only and
 * caches the result. setEnglish updates the flag before rewriting the file, so the choice holds
 * even if the write fails.
 */
#include "editor/UiLang.h"

std::atomic<int>& UiLang::cache()
{
    static std::atomic<int> flag{-1};
    return flag;
}

juce::File UiLang::file()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Korvelo")
        .getChildFile ("settings.json");
}

bool UiLang::english()
{
    const int cached = cache().load();
    if (cached >= 0)
        return cached == 1;

    juce::String lang;
    const auto settings = file();
    if (settings.existsAsFile())
    {
        const auto value = juce::JSON::parse (settings).getProperty ("lang", {});
        if (value.isString())
            lang = value.toString();
    }

    // Only the exact string "en" gives English. A missing file, unparsable JSON or a non-string
    // value leaves lang empty, which gives Arabic.
    const int flag = lang == "en" ? 1 : 0;
    cache().store (flag);
    return flag == 1;
}

void UiLang::setEnglish (bool english)
{
    cache().store (english ? 1 : 0);

    auto* object = new juce::DynamicObject();
    object->setProperty ("lang", english ? "en" : "ar");
    const juce::var json (object);

    const auto settings = file();
    settings.getParentDirectory().createDirectory();
    // Multi-line form, UTF-8 without a byte-order mark, CR LF line ends.
    settings.replaceWithText (juce::JSON::toString (json, false), false, false, "\r\n");
}
