#include "ArgumentText.h"
#include "RenderTestFiles.h"

#include <gtest/gtest.h>

// Arguments arrive as bytes; only UTF-8 becomes text. The rest is refused by naming the argument, never
// decoded past its end (a cut-short character crashed the tool) or misread (o\xe9.wav had extension "av").

TEST (ArgumentText, UnicodeArgumentsPassAndOthersAreNamed)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* messagePart; ///< nullptr: accepted
    };
    const Case cases[] = {
        {{"--maqam", "\xd8\xb5\xd8\xa8\xd8\xa7", "in.wav", "out.wav"}, nullptr},
        {{"-q", "caf\xc3\xa9.wav", "out.flac"}, nullptr},
        {{"--maqam", "\xe2", "in.wav", "out.wav"}, "argument 2 \"\\xE2\" is not valid UTF-8"},
        {{"o\xe9.wav", "out.wav"}, "argument 1 \"o\\xE9.wav\" is not valid UTF-8 (byte 2)"},
        {{"in.wav", "out\xff.wav"}, "argument 2"},
        {{"--state=\xc0\xaf", "in.wav", "out.wav"}, "argument 1"},
    };
    for (const auto& c : cases)
    {
        juce::String error;
        const auto args = ArgumentText::decode (c.args, error);
        if (c.messagePart == nullptr)
        {
            ASSERT_TRUE (args.has_value()) << error;
            EXPECT_EQ (args->size(), (int) c.args.size());
            EXPECT_EQ ((*args)[1].toStdString(), c.args[1]);
        }
        else
        {
            EXPECT_FALSE (args.has_value());
            EXPECT_TRUE (error.contains (c.messagePart)) << error;
        }
    }
}
