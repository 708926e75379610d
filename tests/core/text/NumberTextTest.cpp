#include "core/text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The one number reader and writer of the program: what it takes, what it refuses, what it writes.

TEST (NumberText, ReadsDecimalNumbersAndNothingElse)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        bool accepted;
        double value;
    };
    const Case cases[] = {
        {"0", true, 0.0},
        {"-12.5", true, -12.5},
        {"+7", true, 7.0},
        {"350.", true, 350.0},
        {".25", true, 0.25},
        {"1e-05", true, 1e-05},
        {"2.5E+3", true, 2500.0},
        {"007.50", true, 7.5},
        {"1e400", true, inf}, // too large: infinity, for the caller to refuse as not finite
        {"-1e400", true, -inf},
        {"1e-400", true, 0.0}, // too small: 0
        {"0.000e999999999999999999", true, 0.0},
        {"", false, 0.0},
        {"-", false, 0.0},
        {".", false, 0.0},
        {"1-2", false, 0.0},   // the detector's command line once read this as 1
        {"350,5", false, 0.0}, // a comma is never a decimal point here
        {" 1", false, 0.0},    // callers trim first
        {"1 ", false, 0.0},
        {"1e", false, 0.0},
        {"1e+", false, 0.0},
        {"e5", false, 0.0},
        {"--1", false, 0.0},
        {"+-1", false, 0.0},
        {"0x10", false, 0.0},
        {"1p3", false, 0.0},
        {"inf", false, 0.0},
        {"nan", false, 0.0},
        {"infinity", false, 0.0},
        {"1.2.3", false, 0.0},
        {"\xd9\xa3", false, 0.0}, // an Arabic-Indic digit
    };
    for (const auto& c : cases)
    {
        const auto v = NumberText::toDouble (c.text);
        ASSERT_EQ (v.has_value(), c.accepted) << "\"" << c.text << "\"";
        if (c.accepted)
            EXPECT_EQ (*v, c.value) << "\"" << c.text << "\"";
    }
}

TEST (NumberText, ReadsWholeNumbersAndNothingElse)
{
    struct Case
    {
        const char* text;
        bool accepted;
        long long value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"23", true, 23},
        {"007", true, 7},
        {"-5", true, -5},
        {"+5", true, 5},
        {"9223372036854775807", true, 9223372036854775807LL},
        {"9223372036854775808", false, 0}, // beyond long long
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"+-5", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"12a", false, 0},
        {" 1", false, 0},
    };
    for (const auto& c : cases)
    {
        const auto v = NumberText::toInteger (c.text);
        ASSERT_EQ (v.has_value(), c.accepted) << "\"" << c.text << "\"";
        if (c.accepted)
            EXPECT_EQ (*v, c.value) << "\"" << c.text << "\"";
    }
}

TEST (NumberText, WritesAsTheCLocalesPrintfDoes)
{
    struct Case
    {
        double value;
        int decimals;
        bool withPlus;
        const char* text;
    };
    const Case cases[] = {
        {340.0, 5, false, "340.00000"},
        {-12.25, 1, false, "-12.2"}, // exact binary value, ties to even, as printf
        {0.05, 1, false, "0.1"},     // 0.05 is slightly above 0.05 in binary
        {-0.0, 1, false, "-0.0"},
        {0.0, 5, true, "+0.00000"},
        {-3.5, 5, true, "-3.50000"},
        {1e300, 1, false, nullptr}, // 301 digits: checked below
        {std::round (53.0 * 5 / 24.0) * 1200.0 / 53.0, 5, false, "249.05660"},
        {7.0, 0, false, "7"},
    };
    for (const auto& c : cases)
    {
        const auto text = NumberText::fixed (c.value, c.decimals, c.withPlus);
        if (c.text != nullptr)
            EXPECT_EQ (text, c.text) << c.value;
        char printed[512];
        std::snprintf (printed, sizeof printed, c.withPlus ? "%+.*f" : "%.*f", c.decimals, c.value);
        EXPECT_EQ (text, printed) << c.value; // the tests run in the C locale
        EXPECT_EQ (NumberText::toDouble (text).value_or (-1.0), std::stod (printed));
    }
    EXPECT_EQ (NumberText::trimmed (" \t 1.5\r\n"), "1.5");
    EXPECT_EQ (NumberText::trimmed (" \t\r\n"), "");
}
