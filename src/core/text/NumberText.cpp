#include "core/text/NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace
{
bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

/** Where the decimal exponent of the first significant digit lies, roughly: positive for a number
    of magnitude 10 or more, negative below 1. Only used to tell overflow from underflow. */
long long magnitude (std::string_view text)
{
    long long digitsBeforePoint = 0, zerosAfterPoint = 0, exponent = 0;
    bool significant = false, afterPoint = false, exponentNegative = false;
    size_t i = 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i)
    {
        const char c = text[i];
        if (c == '.')
            afterPoint = true;
        else if (isDigit (c))
        {
            // Leading zeros count on neither side until a nonzero digit appears: "0.003" gives
            // zerosAfterPoint 2 and position -3, while "120" gives position 2.
            significant = significant || c != '0';
            if (!afterPoint && significant)
                ++digitsBeforePoint;
            else if (afterPoint && !significant)
                ++zerosAfterPoint;
        }
    }
    if (i < text.size())
    {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponentNegative = text[i++] == '-';
        for (; i < text.size(); ++i)
            exponent = std::min (exponent * 10 + (text[i] - '0'), 1000000000LL); // saturates
    }
    const long long position = digitsBeforePoint > 0 ? digitsBeforePoint - 1 : -zerosAfterPoint - 1;
    // For example, "1e400" gives 0 + 400 = 400, and "0.001e-400" gives -3 - 400 = -403.
    return position + (exponentNegative ? -exponent : exponent);
}

/** The text follows the grammar toDouble() documents. */
bool isDecimal (std::string_view s)
{
    size_t i = 0;
    auto digits = [&]
    {
        const size_t start = i;
        while (i < s.size() && isDigit (s[i]))
            ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    size_t mantissaDigits = digits();
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        mantissaDigits += digits();
    }
    // There must be digits on at least one side of the point: "." and "-" fail, while "5." and
    // ".5" pass.
    if (mantissaDigits == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Any trailing character fails, including a space or a comma, so "1,5" is refused.
    return i == s.size();
}
} // namespace

std::string_view NumberText::trimmed (std::string_view text)
{
    const auto first = text.find_first_not_of (" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return text.substr (first, text.find_last_not_of (" \t\r\n") - first + 1);
}

std::optional<double> NumberText::toDouble (std::string_view text)
{
    if (!isDecimal (text))
        return std::nullopt;
    // isDecimal has refused empty text, so front() has a character to read.
    const bool negative = text.front() == '-';
    if (text.front() == '+' || negative)
        text.remove_prefix (1); // std::from_chars takes no '+', and the sign is put back below
    double value = 0.0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    // On out-of-range, from_chars leaves value untouched, so magnitude() decides the result:
    // "1e400" becomes infinity and "1e-400" becomes 0. The sign is applied after, so "-1e400"
    // gives minus infinity.
    if (error == std::errc::result_out_of_range)
        value = magnitude (text) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    else if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return negative ? -value : value;
}

std::optional<long long> NumberText::toInteger (std::string_view text)
{
    const size_t signs = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    // Empty text, or a sign alone, is refused here.
    if (text.size() == signs)
        return std::nullopt;
    for (size_t i = signs; i < text.size(); ++i)
        if (!isDigit (text[i]))
            return std::nullopt;
    if (text.front() == '+')
        text.remove_prefix (1); // std::from_chars takes '-' only
    long long value = 0;
    const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), value);
    // A value outside long long, such as twenty 9s, reports result_out_of_range and comes back as
    // nullopt.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

namespace
{
template <typename Number>
std::string shortestOf (Number value)
{
    if (!std::isfinite (value))
        return std::isnan (value) ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[64];
    const auto [end, error] = std::to_chars (buffer, buffer + sizeof buffer, value);
    // If to_chars fails, the result is an empty string.
    return std::string (buffer, error == std::errc() ? end : buffer);
}
} // namespace

std::string NumberText::shortest (double value)
{
    return shortestOf (value);
}

std::string NumberText::shortest (float value)
{
    return shortestOf (value);
}

std::string NumberText::fixed (double value, int decimals, bool withPlus)
{
    if (!std::isfinite (value))
        return std::isnan (value) ? "nan" : (value > 0 ? (withPlus ? "+inf" : "inf") : "-inf");
    // The longest fixed form of a double: 309 digits before the point, the decimals after it.
    char buffer[320 + 64];
    // Decimals are clamped to 0..60, which the buffer covers together with 309 integer digits, the
    // sign and the point.
    const int places = std::clamp (decimals, 0, 60);
    const auto [end, error] =
        std::to_chars (buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    std::string text (buffer, error == std::errc() ? end : buffer);
    // A value of +0 gets "+0.0"; -0.0 has its sign bit set, so it gets no '+' and to_chars writes
    // its '-'.
    if (withPlus && !std::signbit (value))
        text.insert (0, "+");
    return text;
}
