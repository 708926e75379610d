/*
 * Tests Utf8Text: firstInvalidByte gives the offset of the first byte that does not begin a
 * well-formed UTF-8 sequence, or nullopt; toString yields text only for well-formed input;
 * describe prints the bytes, escaping those outside well-formed text, NUL included, as \xHH in
 * uppercase hex.
 */
#include "core/text/Utf8Text.h"

#include <gtest/gtest.h>

TEST (Utf8Text, FindsTheFirstByteThatIsNotWellFormed)
{
    struct Case
    {
        std::string bytes;
        std::optional<size_t> firstInvalid;
    };
    // For a truncated or ill-formed sequence the offset is where that sequence starts, not where
    // it fails: in "ok\xe2\x82" the lead byte at 2 is reported.
    const Case cases[] = {
        {"", std::nullopt},
        {"Rast", std::nullopt},
        {"\xd8\xb1\xd8\xa7\xd8\xb3\xd8\xaa", std::nullopt}, // Arabic
        {"\xf0\x9f\x8e\xb5", std::nullopt},                 // U+1F3B5
        {"\xef\xbf\xbf", std::nullopt},                     // U+FFFF is well-formed UTF-8
        {"\xe2", 0},                                        // cut short (the renderer's crash)
        {"o\xe9.wav", 1},                                   // Latin-1
        {"ab\xff", 2},
        {"\x80", 0},             // a continuation byte alone
        {"\xc0\xaf", 0},         // overlong '/'
        {"\xe0\x80\xaf", 0},     // overlong
        {"\xed\xa0\x80", 0},     // a surrogate
        {"\xf4\x90\x80\x80", 0}, // above U+10FFFF
        {"\xf0\x9f\x8e", 0},     // four-byte sequence cut short
        {"ok\xe2\x82", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ (Utf8Text::firstInvalidByte (c.bytes), c.firstInvalid) << Utf8Text::describe (c.bytes);
}

TEST (Utf8Text, TextOnlyFromWellFormedBytesAndDescriptionsShowTheRest)
{
    EXPECT_EQ (Utf8Text::toString ("\xd8\xb5\xd8\xa8\xd8\xa7"),
               juce::String::fromUTF8 ("\xd8\xb5\xd8\xa8\xd8\xa7"));
    EXPECT_FALSE (Utf8Text::toString ("\xe2"));
    // Three bytes with a NUL in the middle are well-formed UTF-8, yet toString still gives no
    // text.
    EXPECT_FALSE (Utf8Text::toString (std::string ("a\0b", 3)));
    EXPECT_EQ (Utf8Text::describe ("o\xe9.wav"), "o\\xE9.wav");
    EXPECT_EQ (Utf8Text::describe (std::string ("\xe2\0", 2)), "\\xE2\\x00");
}
