#pragma once

#include "core/tuning/ScalaScale.h"

#include <juce_core/juce_core.h>

/** Every text of the tuning controls, in the interface language, ready to draw. */
namespace TuningTexts
{
enum class Id
{
    button,          ///< the strip's "Tuning" button
    loadScl,         ///< menu: load a .scl file
    saveScl,         ///< menu: save as a .scl file
    library,         ///< menu: section of named tunings
    presetGrid,      ///< library preset "grid"
    presetCommas53,  ///< library preset "commas53"
    openFolder,      ///< menu: open the library folder
    resetOffsets,    ///< menu: every offset to 0
    editHint,        ///< menu: how to edit an offset on the strip
    loadFailedTitle, ///< alert title when an import is refused
    saveFailedTitle, ///< alert title when an export could not be written
    saveFailed,      ///< alert text, followed by the path
    chooseToLoad,    ///< file chooser title
    chooseToSave,    ///< file chooser title
};

/** The text in the current interface language (UiLang), shaped for drawing. */
juce::String get (Id id);

/** The English and the Arabic text, unshaped (for tests and the report of texts). */
juce::String english (Id id);
juce::String arabic (Id id);

/** Why a scale file was refused, in the current interface language, shaped for drawing. */
juce::String errorMessage (const Scala::Error& error);

/** The Arabic wording of a refusal, unshaped. */
juce::String arabicErrorMessage (const Scala::Error& error);
} // namespace TuningTexts
