/*
 * Gives every tuning control text in English or Arabic by looking up a table key for each Id.
 * get() picks the language from UiLang and shapes Arabic for drawing. Refusals of a scale file are
 * worded from the fields of a Scala::Error: English comes from the error's own message(). Arabic
 * is assembled here from the line, the quoted values and the other line, then wrapped into 200 px
 * lines for the alert window.
 */
#include "editor/tuning/TuningTexts.h"

#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/UiLang.h"
#include "editor/text/UiText.h"

namespace
{
// The texts live in the translation table (src/editor/text/UiTextTable.cpp), under these keys.
const char* keyOf (TuningTexts::Id id)
{
    using Id = TuningTexts::Id;
    // One key per Id, so adding an Id needs a case here and a row in the table.
    switch (id)
    {
        case Id::button:
            return "tuning.button";
        case Id::loadScl:
            return "tuning.loadScl";
        case Id::saveScl:
            return "tuning.saveScl";
        case Id::library:
            return "tuning.library";
        case Id::presetGrid:
            return "tuning.presetGrid";
        case Id::presetCommas53:
            return "tuning.presetCommas53";
        case Id::openFolder:
            return "tuning.openFolder";
        case Id::resetOffsets:
            return "tuning.resetOffsets";
        case Id::editHint:
            return "tuning.editHint";
        case Id::loadFailedTitle:
            return "tuning.loadFailedTitle";
        case Id::saveFailedTitle:
            return "tuning.saveFailedTitle";
        case Id::saveFailed:
            return "tuning.saveFailed";
        case Id::chooseToLoad:
            return "tuning.chooseToLoad";
        case Id::chooseToSave:
            return "tuning.chooseToSave";
    }
    // Reached only for a value outside the enum; it then falls back to the button's text.
    return "tuning.button";
}

juce::String quoted (const std::string& s)
{
    // Decodes the bytes as UTF-8 and wraps them in double quotes, so a bad pitch appears in the
    // message as "abc".
    return "\"" + juce::String::fromUTF8 (s.c_str()) + "\"";
}
} // namespace

juce::String TuningTexts::english (Id id)
{
    // The second argument chooses English (true) or Arabic (false) from the same key.
    return UiText::get (keyOf (id), true);
}

juce::String TuningTexts::arabic (Id id)
{
    return UiText::get (keyOf (id), false);
}

juce::String TuningTexts::get (Id id)
{
    // English is returned as it is. Arabic goes through forDisplay so it draws in the right order.
    return UiLang::english() ? english (id) : ArabicText::forDisplay (arabic (id));
}

juce::String TuningTexts::arabicErrorMessage (const Scala::Error& e)
{
    using Code = Scala::Error::Code;
    // A prefix naming the offending line, put before most of the messages below.
    const auto line = juce::String::fromUTF8 ("السطر ") + juce::String (e.line) + ": ";
    // Both values are quoted up front, but only the collision case uses the other one.
    const auto value = quoted (e.value);
    const auto other = quoted (e.otherValue);
    auto ar = [] (const char* text) { return juce::String::fromUTF8 (text); };
    switch (e.code)
    {
        case Code::none:
            // No error gives an empty text.
            return {};
        case Code::tooLarge:
            return ar ("حجم الملف ") + juce::String (e.value) + ar (" بايت؛ لا يتجاوز ملف السلّم 65536 بايت");
        case Code::empty:
            return ar ("الملف فارغ: لا يوجد سطر وصف");
        case Code::noCount:
            return ar ("لا يوجد عدد للنغمات بعد سطر الوصف");
        case Code::badCount:
            return line + ar ("عدد النغمات ") + value + ar (" ليس عددًا صحيحًا");
        case Code::noNotes:
            return line + ar ("عدد النغمات 0؛ يحتاج السلّم إلى الديوان 2/1 على الأقل");
        case Code::tooManyNotes:
            return line + juce::String (e.value) + ar (" نغمة؛ الحد الأقصى 24");
        case Code::badPitch:
            return line + value + ar (" ليست نغمة (سنتات بنقطة، أو نسبة a/b، أو عدد صحيح)");
        case Code::zeroRatio:
            return line + ar ("في النسبة ") + value + ar (" صفر");
        case Code::negativePitch:
            return line + ar ("النغمة ") + value + ar (" سالبة");
        case Code::hugeNumber:
            return line + ar ("النغمة ") + value + ar (" كبيرة جدًا");
        case Code::outOfRange:
            return line + ar ("النغمة ") + value + " (" + juce::String (e.otherValue) +
                   ar (" سنت) ليست بين 1/1 و2/1");
        case Code::notAscending:
            return line + ar ("النغمة ") + value + ar (" ليست أعلى من التي قبلها (") +
                   juce::String (e.otherValue) + ar ("، السطر ") + juce::String (e.otherLine) + ")";
        case Code::wrongPeriod:
            return line + ar ("النغمة الأخيرة ") + value + " (" + juce::String (e.otherValue) +
                   ar (" سنت) يجب أن تكون الديوان 2/1");
        case Code::missingPitches:
            return line + ar ("العدد ") + juce::String (e.value) + ar (" نغمات لكن في الملف ") +
                   juce::String (e.otherValue);
        case Code::extraPitch:
            return line + ar ("النغمة ") + value + ar (" زائدة عن العدد المذكور (") +
                   juce::String (e.otherValue) + ar ("، السطر ") + juce::String (e.otherLine) + ")";
        case Code::unreadable:
            // The unreadable case shows the raw value unquoted and without the line prefix.
            return ar ("تعذّرت قراءة ") + juce::String::fromUTF8 (e.value.c_str());
        case Code::collision:
            // The reference to the occupying line is added only when otherLine is positive, so a
            // collision without a known line leaves it out.
            return line + ar ("لا درجة شاغرة للنغمة ") + value + ar ("؛ درجتها مشغولة بـ ") + other +
                   (e.otherLine > 0 ? ar (" (السطر ") + juce::String (e.otherLine) + ")" : juce::String()) +
                   ar (" ولا درجة مجاورة في حدود 50 سنتًا");
    }
    // Reached only for a code outside the enum, which then gives an empty text.
    return {};
}

juce::String TuningTexts::errorMessage (const Scala::Error& e)
{
    // English text is not wrapped here.
    if (UiLang::english())
        return juce::String::fromUTF8 (e.message().c_str());
    // Lines chosen here: the alert window breaks its text again, at widths down to half of its own (at
    // least 400 px), which would put a shaped line's end first; lines of 200 px it leaves as they are.
    return ArabicText::wrappedForDisplay (arabicErrorMessage (e), editorFont (15.0f), 200.0f);
}
