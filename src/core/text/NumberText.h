#pragma once

#include <optional>
#include <string>
#include <string_view>

/** Every number the program reads or writes as text (saved states, .scl files, command lines) goes
    through here. Nothing here looks at the process locale: a host may have switched it to one with a
    comma for the decimal point (de_DE, tr_TR), and a state or a scale file must read the same there.
    Plain C++, no framework. */
namespace NumberText
{
/** The text without spaces, tabs, CRs and LFs at either end. */
std::string_view trimmed (std::string_view text);

/** A decimal number that is the whole text: an optional sign, digits with an optional '.' (digits on
    at least one side), an optional exponent ("e-5"). No spaces, no comma, no hexadecimal, no "inf" or
    "nan": anything else is nullopt. A value too large for a double comes back as +-infinity and one
    too small as 0, so that a caller can tell "not a number" from "not a usable number". */
std::optional<double> toDouble (std::string_view text);

/** A whole number that is the whole text: an optional sign and decimal digits; nullopt for anything
    else and for a value outside long long. */
std::optional<long long> toInteger (std::string_view text);

/** The shortest text that reads back as the same value ("441.5", "100", "1e-05"), as printf's "%g"
    never guarantees. The float form is the shortest for the float, not for its double. */
std::string shortest (double value);
std::string shortest (float value);

/** The value with exactly `decimals` digits after a '.' (what printf's "%.Nf" writes in the C locale);
    "+" before a value that is not negative when withPlus is set. */
std::string fixed (double value, int decimals, bool withPlus = false);
} // namespace NumberText
