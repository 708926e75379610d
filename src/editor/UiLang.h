#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/** The interface language (Arabic or English) for the whole process, kept in a small JSON file
    ({"lang": "en"} or {"lang": "ar"}) so that it survives restarts. Arabic unless the file says "en". */
struct UiLang
{
    UiLang() = delete;

    /** True for English. Reads the file on the first call in the process only. */
    static bool english();

    /** Changes the language at once, then replaces the file (errors are ignored: the choice still holds
        for this process). */
    static void setEnglish (bool english);

    /** <user application data>/Korvelo/settings.json (~/.config/Korvelo/settings.json on Linux). */
    static juce::File file();

    /** The cached flag: -1 not read yet, 0 Arabic, 1 English. Storing -1 makes the next english() read
        the file again (tests use this). */
    static std::atomic<int>& cache();
};
