#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The texts of JUCE's own standalone window (Options menu, file choosers, audio settings, the
    muted-input banner) in the interface language, without changing the framework's wrapper. */
namespace WrapperTexts
{
/** Installs the Arabic table as JUCE's current translations (the wrapper asks for them through
    TRANS whenever it builds a menu or a dialog), or removes it for English. Call on the message
    thread whenever the language changes. */
void install();

/** A few of the wrapper's texts are set once and never passed through TRANS (the banner, its
    button, the Options button, the settings' feedback switch): relabels them in every window on
    screen. Each such component remembers its English text, so switching back restores it. */
void relabelWindows();
} // namespace WrapperTexts
