/*
 * Lists tunings: two presets generated as .scl text with every step labelled, followed by the .scl
 * files found directly in the user's tunings folder.
 */
#include "core/tuning/TuningLibrary.h"

#include "core/text/NumberText.h"

#include <cmath>

namespace
{
// A .scl text of all 24 steps, step k at cents(k), each labelled with its step.
template <typename CentsOfStep>
std::string allSteps (const std::string& comments, const std::string& description, CentsOfStep cents)
{
    // The text is laid out as the comments, a bare "!" line, the description and a count of 24,
    // then steps 1..23 at five decimals with "step k" labels, and 2/1 as the 24th pitch, the
    // period.
    std::string text = comments + "!\n" + description + "\n 24\n!\n";
    for (int k = 1; k < 24; ++k)
        text += " " + NumberText::fixed (cents (k), 5) + " step " + std::to_string (k) + "\n";
    return text + " 2/1\n";
}
} // namespace

juce::File TuningLibrary::folder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Mirvane")
        .getChildFile ("Tunings");
}

std::string TuningLibrary::presetText (const std::string& idName)
{
    if (idName == "grid")
        return allSteps (
            "! The 24-step grid itself: 24 equal divisions of the octave, step k at 50 k cents.\n",
            "Quarter-tone grid, 24 equal divisions of the octave", [] (int k) { return 50.0 * k; });
    // Example: step 1 gives round(2.208) = 2, about 45.283 cents, and step 12 gives round(26.5) =
    // 27, about 611.32 cents, an offset of +11.3.
    if (idName == "commas53")
        return allSteps ("! Every step moved to the nearest of 53 equal divisions of the octave:\n"
                         "! step k at round(53 k / 24) x 1200 / 53 cents (offsets within 11.4 cents;\n"
                         "! the steps keep them at 0.1-cent resolution).\n",
                         "Nearest of 53 equal divisions of the octave for each quarter-tone step",
                         [] (int k) { return std::round (53.0 * k / 24.0) * 1200.0 / 53.0; });
    return {};
}

std::vector<TuningLibrary::Entry> TuningLibrary::presets()
{
    std::vector<Entry> list;
    for (const char* name : {"grid", "commas53"})
        list.push_back ({name, true, {}, presetText (name)});
    return list;
}

std::vector<TuningLibrary::Entry> TuningLibrary::entries()
{
    auto list = presets();
    // Only the folder's own files are found, not those in subfolders; after sorting they follow
    // the presets in name order, and each carries its file and no text.
    auto files = folder().findChildFiles (juce::File::findFiles, false, "*.scl");
    files.sort();
    for (const auto& file : files)
        list.push_back ({file.getFileNameWithoutExtension().toStdString(), false, file, {}});
    return list;
}
