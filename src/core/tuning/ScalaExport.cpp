#include "core/tuning/ScalaScale.h"

#include "core/text/NumberText.h"

#include <algorithm>
#include <vector>

// Writing the enabled steps as .scl text that parse() and place() read back to the same steps.

std::string Scala::exportScale (const bool* on, const float* offsetCents, const std::string& description)
{
    struct Note
    {
        int step;
        double cents; ///< above the root
    };
    std::vector<Note> notes;
    for (int k = 0; k < 24; ++k)
        if (on[k])
            notes.push_back ({k, 50.0 * k + (double) offsetCents[k]});
    std::stable_sort (notes.begin(), notes.end(),
                      [] (const Note& a, const Note& b) { return a.cents < b.cents; });

    // 1/1 is the lowest-sounding enabled step: the root itself in the usual case.
    const Note first = notes.empty() ? Note{0, 0.0} : notes.front();
    std::string text = "! Written by Mirvane: the enabled steps of the 24-step grid with their offsets.\n";
    if (first.step != 0 || first.cents != 0.0)
    {
        text += "! 1/1 is not the root here: it is the lowest enabled step.\n";
        text += "! 1/1 = step " + std::to_string (first.step) + " " +
                NumberText::fixed (first.cents - 50.0 * first.step, 5, true) + "\n";
    }
    text += "!\n";
    std::string desc = description;
    std::replace (desc.begin(), desc.end(), '\n', ' ');
    std::replace (desc.begin(), desc.end(), '\r', ' ');
    text += desc + "\n";

    // Pitches above 1/1 within one octave (a step raised past the octave of 1/1 comes in just above it).
    std::vector<Note> relative;
    for (std::size_t i = 1; i < notes.size(); ++i)
    {
        double cents = notes[i].cents - first.cents;
        if (cents >= 1200.0)
            cents -= 1200.0;
        relative.push_back ({notes[i].step, cents});
    }
    std::stable_sort (relative.begin(), relative.end(),
                      [] (const Note& a, const Note& b) { return a.cents < b.cents; });
    std::vector<Note> above;
    for (const auto& n : relative)
        // A step sounding with 1/1 (or with another step) adds no pitch the file could hold.
        if (n.cents > 0.0 && n.cents < 1200.0 && (above.empty() || n.cents > above.back().cents))
            above.push_back (n);
    text += " " + std::to_string (above.size() + 1) + "\n!\n";
    for (const auto& n : above)
        text += " " + NumberText::fixed (n.cents, 5) + " step " + std::to_string (n.step) + "\n";
    text += " 2/1\n";
    return text;
}
