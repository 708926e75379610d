/*
 * Tests how the interface language is stored and read. It lives in a settings file under a
 * per-test home directory and is read into an in-process cache. Only the exact string "en" under
 * the key "lang" means English; anything else, including a missing or broken file, means Arabic.
 * Writing produces a one-key JSON object with CR LF line ends and no byte-order mark. Storing -1
 * in the cache forces the next read to go to the file.
 */
#include "editor/UiLang.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
struct UiLangTest : ::testing::Test
{
    // UiLang::file resolves under testHome.home, as the first test checks.
    editortest::ScopedTestHome testHome;

    // The parent folder is created first, because with no file written it does not exist at all.
    void writeSettings (const juce::String& content)
    {
        UiLang::file().getParentDirectory().createDirectory();
        UiLang::file().replaceWithText (content);
    }
};
} // namespace

TEST_F (UiLangTest, FileLivesInTheTestHomeNotTheUsers)
{
    EXPECT_EQ (UiLang::file(), testHome.home.getChildFile (".config/Korvelo/settings.json"));
}

TEST_F (UiLangTest, NoFileMeansArabicAndNothingIsWritten)
{
    EXPECT_FALSE (UiLang::english());
    // The second read comes from the cache and must also give Arabic and still write nothing.
    EXPECT_FALSE (UiLang::english());
    EXPECT_FALSE (UiLang::file().exists());
    EXPECT_FALSE (UiLang::file().getParentDirectory().exists());
}

TEST_F (UiLangTest, OnlyTheExactCodeEnMeansEnglish)
{
    // Only a string value exactly "en" counts: other case, other strings, numbers, arrays, another
    // key, a top-level array, broken JSON and an empty file all read as Arabic.
    const std::pair<const char*, bool> cases[] = {
        {R"({"lang": "en"})", true},
        {"{\r\n  \"lang\": \"en\"\r\n}", true},
        {R"({"lang": "ar"})", false},
        {R"({"lang": "EN"})", false},
        {R"({"lang": "english"})", false},
        {R"({"lang": 1})", false},
        {R"({"lang": ["en"]})", false},
        {R"({"language": "en"})", false},
        {R"(["en"])", false},
        {R"({"lang": "en")", false}, // not valid JSON
        {"", false},
    };
    for (auto& [content, english] : cases)
    {
        writeSettings (content);
        // Without clearing the cache, the first case's result would stick, as the next test shows.
        UiLang::cache().store (-1);
        EXPECT_EQ (UiLang::english(), english) << content;
    }
}

TEST_F (UiLangTest, FileIsReadOncePerProcess)
{
    writeSettings (R"({"lang": "en"})");
    EXPECT_TRUE (UiLang::english());
    writeSettings (R"({"lang": "ar"})");
    // The rewritten file is not read again, so the cached English stays.
    EXPECT_TRUE (UiLang::english());
}

TEST_F (UiLangTest, SetEnglishWritesMultiLineCrLfUtf8AndReadsBack)
{
    for (bool english : {true, false})
    {
        UiLang::setEnglish (english);
        EXPECT_EQ (UiLang::english(), english);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (UiLang::file().loadFileAsData (bytes));
        const auto text = bytes.toString();
        const auto* data = static_cast<const unsigned char*> (bytes.getData());
        EXPECT_EQ (data[0], '{') << "no byte-order mark, object first";
        EXPECT_TRUE (text.contains ("\r\n")) << text;
        EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line end is CR LF";
        EXPECT_EQ (juce::JSON::parse (text).getProperty ("lang", {}).toString(), english ? "en" : "ar");
        // The object must hold the one "lang" key and nothing else.
        EXPECT_EQ (juce::JSON::parse (text).getDynamicObject()->getProperties().size(), 1);

        UiLang::cache().store (-1);
        EXPECT_EQ (UiLang::english(), english) << "a new process reads what was written";
    }
}

TEST_F (UiLangTest, InvalidFileIsReplacedByAValidOne)
{
    // An unreadable file reads as Arabic, and setEnglish replaces it with valid JSON.
    writeSettings ("not json at all {");
    EXPECT_FALSE (UiLang::english());
    UiLang::setEnglish (true);
    EXPECT_EQ (juce::JSON::parse (UiLang::file()).getProperty ("lang", {}).toString(), "en");
}
