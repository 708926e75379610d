#include "DetectTexts.h"

#include "UiLang.h"

namespace DetectTexts
{
namespace
{
juce::String pick (const char* english, const char* arabic)
{
    return UiLang::english() ? juce::String (english) : juce::String::fromUTF8 (arabic);
}
} // namespace

juce::String detectButton()
{
    return pick ("Detect", "كشف");
}

juce::String listening()
{
    return pick ("Listening... sing or play a few phrases", "جارٍ الاستماع... غنِّ أو اعزف بضع جمل");
}

juce::String heardSoFar (double stableSeconds)
{
    const auto seconds = juce::String (juce::roundToInt (stableSeconds));
    return UiLang::english() ? "Best matches after " + seconds + " s of steady pitch"
                             : juce::String::fromUTF8 ("أقرب المقامات بعد ") + seconds +
                                   juce::String::fromUTF8 (" ث من النغمات الثابتة");
}

juce::String tonic()
{
    return pick ("tonic", "القرار");
}

juce::String halfFlat()
{
    return pick ("half-flat", "نصف بيمول");
}

juce::String apply()
{
    return pick ("Apply", "تطبيق");
}

juce::String withIntonation()
{
    return pick ("with intonation", "مع التنغيم");
}

juce::String applyTooltip()
{
    return pick ("Set the maqam, its steps, the root and the tuning, then stop detecting",
                 "اضبط المقام ودرجاته والأساس والدوزان، ثم أوقف الكشف");
}
} // namespace DetectTexts
