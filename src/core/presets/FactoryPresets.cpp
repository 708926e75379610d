/*
 * Builds the factory table once, and turns one preset into a whole saved state. For each ranged
 * parameter of the processor, state() picks a plain value in this order: the preset's own
 * settings, then the maqam index, then the root, then each degree switch taken from the catalogue
 * maqam's step pattern, and finally the parameter's default. The result is a PARAMS element with
 * one PARAM child per ranged parameter, in the processor's parameter order.
 */
#include "core/presets/FactoryPresets.h"

#include "core/Maqamat.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/state/SavedState.h"

namespace
{
// These are semitone indices of the roots, counted as 0 = C through 11 = B.
constexpr int kC = 0, kD = 2, kE = 4, kBFlat = 10;
} // namespace

// The table is a function-local static, built on its first call. Its order gives the program
// numbers, so new entries go only at the end.
const std::vector<FactoryPresets::Preset>& FactoryPresets::list()
{
    using namespace TuneParameters;
    // Sikah's tonic lies a quarter tone below its root: on E it is E half-flat.
    static const std::vector<Preset> presets{
        {"Rast on C", "راست على الراست", "Rast", kC, {}},
        {"Bayati on D", "بياتي على الدوكاه", "Bayati", kD, {}},
        {"Saba on D", "صبا على الدوكاه", "Saba", kD, {}},
        {"Hijaz on D", "حجاز على الدوكاه", "Hijaz", kD, {}},
        {"Kurd on D", "كرد على الدوكاه", "Kurd", kD, {}},
        {"Nahawand on C", "نهاوند على الراست", "Nahawand", kC, {}},
        {"Nawa Athar on C", "نوا أثر على الراست", "Nawa Athar", kC, {}},
        {"Ajam on B flat", "عجم على العجم", "Ajam", kBFlat, {}},
        {"Sikah on E half-flat", "سيكاه على السيكاه", "Sikah", kE, {}},
        {"Hijaz Yemeni on D", "حجاز يمني على الدوكاه", "Hijaz Yemeni", kD, {}},
        {"Chromatic on C", "كروماتيك على الراست", "Chromatic", kC, {}},
        {"Hard correction", "تصحيح حادّ", "Sikah", kE, {{speed, 100.0f}}},
        {"Natural", "تصحيح طبيعي", "Sikah", kE, {{speed, 80.0f}, {natural, 100.0f}}},
        {"Live, low latency", "أداء حيّ بتأخير منخفض", "Sikah", kE, {{lowLatency, 1.0f}}},
    };
    return presets;
}

std::unique_ptr<juce::XmlElement> FactoryPresets::state (const Preset& preset, const TuneProcessor& processor)
{
    // A negative index from maqamIndexOf is clamped to 0, so an unknown name uses the first
    // catalogue entry.
    const int maqam = juce::jmax (0, maqamIndexOf (preset.maqamEn));
    const auto steps = stepPattern (kMaqamat[(size_t) maqam]);

    // The preset's settings are checked first, so a setting named there would win over the derived
    // maqam, root and degree values.
    auto plainValue = [&] (const juce::RangedAudioParameter& parameter)
    {
        const auto id = parameter.getParameterID();
        for (const auto& [setId, value] : preset.settings)
            if (id == setId)
                return value;
        if (id == TuneParameters::maqam)
            return (float) maqam;
        if (id == TuneParameters::root)
            return (float) preset.root;
        // A degree parameter is 1 where the maqam's step pattern has step k on, and 0 where it is
        // off.
        for (int k = 0; k < kNumSteps; ++k)
            if (id == TuneParameters::degreeId (k))
                return steps[(size_t) k] ? 1.0f : 0.0f;
        // getDefaultValue is normalised 0..1, while the saved state holds plain values, so the
        // default is converted back.
        return parameter.convertFrom0to1 (parameter.getDefaultValue());
    };

    auto root = std::make_unique<juce::XmlElement> ("PARAMS");
    // Parameters that are not RangedAudioParameter are skipped and get no PARAM entry.
    for (auto* base : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base))
        {
            auto* child = root->createNewChildElement ("PARAM");
            child->setAttribute ("id", parameter->getParameterID());
            child->setAttribute ("value", SavedState::valueText (plainValue (*parameter)));
        }
    return root;
}
