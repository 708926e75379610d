#pragma once

#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>

/** The process locale switched for one scope, as a host does when it calls setlocale (LC_ALL, "")
    for a user in Germany or Turkey: there the decimal separator is a comma. Both the C locale and the
    C++ global locale are switched, and both put back at the end. */
struct ScopedLocale
{
    explicit ScopedLocale (const char* name)
        : previousC (std::setlocale (LC_ALL, nullptr))
        , previousGlobal (std::locale())
    {
        try
        {
            std::locale::global (std::locale (name));
            active = true;
        }
        catch (const std::runtime_error&)
        {
            active = false; // not generated on this machine (scripts/setup.sh generates them)
        }
    }

    ~ScopedLocale()
    {
        std::locale::global (previousGlobal);
        std::setlocale (LC_ALL, previousC.c_str());
    }

    /** The C locale's name now, to check that nothing switched it back or elsewhere. */
    static std::string current() { return std::setlocale (LC_ALL, nullptr); }

    /** The C library's decimal separator now. */
    static std::string decimalPoint() { return std::localeconv()->decimal_point; }

    bool active = false;

private:
    std::string previousC;
    std::locale previousGlobal;
};

/** The comma-decimal locales every number round trip is tested under. */
inline constexpr const char* kCommaLocales[] = {"de_DE.UTF-8", "tr_TR.UTF-8"};
