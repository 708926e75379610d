#include "core/TuneParameters.h"

#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/TuneProcessor.h"
#include "core/text/NumberText.h"

#include <cmath>

namespace TuneParameters
{
juce::String degreeId (int step)
{
    return "s" + juce::String (step);
}
juce::String bypassId (int step)
{
    return "b" + juce::String (step);
}

juce::String speedToText (float value)
{
    // The retune time of the processing chain is 400 d^2 + 1 ms; the text shows it less 1 ms.
    const float d = value < 0.0f ? 1.0f : (100.0f - std::min (value, 100.0f)) / 100.0f;
    const float ms = 400.0f * d * d + 1.0f - 1.0f;
    return juce::String (std::lround (ms)) + " ms";
}

float textToSpeed (const juce::String& text)
{
    // A number with an optional "ms" after it; a sign is read as the time's size. Text holding no
    // number ("abc", "1-2") reads as 0 ms, as an empty text does.
    auto number = text.trim();
    if (number.endsWithIgnoreCase ("ms"))
        number = number.dropLastCharacters (2).trimEnd();
    if (number.startsWithChar ('-') || number.startsWithChar ('+'))
        number = number.substring (1);
    const auto read = NumberText::toDouble (number.toStdString());
    const double ms = std::min (read && std::isfinite (*read) ? *read : 0.0, 400.0);
    return (float) (100.0 - 100.0 * std::sqrt (ms / 400.0));
}
} // namespace TuneParameters

juce::AudioProcessorValueTreeState::ParameterLayout TuneProcessor::makeLayout()
{
    using namespace TuneParameters;
    using juce::ParameterID;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    juce::StringArray maqamNames;
    for (const auto& m : kMaqamat)
        maqamNames.add (juce::String::fromUTF8 (m.nameAr));

    juce::StringArray rootNames;
    for (const char* name : kRootNames)
        rootNames.add (name);

    auto percent = [] { return juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f); };
    // A value's text for hosts and the editor, with a '.' in every locale: the framework's default
    // follows the C++ global locale and would show "37,5", which its own reader takes for 37.
    auto decimals = [] (int places)
    {
        return juce::AudioParameterFloatAttributes().withStringFromValueFunction (
            [places] (float v, int length)
            {
                const juce::String text (NumberText::fixed (v, places));
                return length > 0 ? text.substring (0, length) : text;
            });
    };

    layout.add (std::make_unique<juce::AudioParameterChoice> (ParameterID{maqam, versionHint}, "Maqam",
                                                              maqamNames, defaultMaqamIndex()));
    layout.add (std::make_unique<juce::AudioParameterChoice> (ParameterID{root, versionHint}, "Root Note",
                                                              rootNames, 4));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID{amount, versionHint}, "Correction",
                                                             percent(), 100.0f, decimals (1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        ParameterID{speed, versionHint}, "Retune Speed", juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f),
        90.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction ([] (float v, int) { return speedToText (v); })
            .withValueFromStringFunction ([] (const juce::String& t) { return textToSpeed (t); })));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID{mix, versionHint}, "Mix", percent(),
                                                             100.0f, decimals (1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        ParameterID{tuning, versionHint}, "Tuning", juce::NormalisableRange<float> (415.0f, 466.0f, 0.1f),
        440.0f, decimals (1)));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID{rootHalfFlat, versionHint},
                                                            "Root Half-flat", false));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID{lowLatency, versionHint},
                                                            "Low Latency", false));
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID{vibrato, versionHint}, "Vibrato",
                                                             percent(), 0.0f, decimals (1)));
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        ParameterID{formant, versionHint}, "Formant Shift",
        juce::NormalisableRange<float> (-12.0f, 12.0f, 0.01f), 0.0f, decimals (2)));

    // A new instance starts with the steps of the default maqam switched on.
    const auto defaultSteps = stepPattern (kMaqamat[(size_t) defaultMaqamIndex()]);
    for (int k = 0; k < kNumSteps; ++k)
        layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID{degreeId (k), versionHint},
                                                                "Deg " + juce::String (50 * k),
                                                                defaultSteps[(size_t) k]));
    for (int k = 0; k < kNumSteps; ++k)
        layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID{bypassId (k), versionHint},
                                                                "Bypass " + juce::String (50 * k), false));
    // Appended after the steps, so that the indices of the parameters before it stay as they were.
    layout.add (std::make_unique<juce::AudioParameterFloat> (ParameterID{natural, versionHint}, "Natural",
                                                             percent(), 0.0f));
    layout.add (std::make_unique<juce::AudioParameterBool> (ParameterID{midiTargets, versionHint},
                                                            "MIDI Targets", false));
    return layout;
}
