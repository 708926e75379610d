#pragma once

#include "core/presets/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class TuneProcessor;

/** The header's "Presets" button and its menu: the factory presets, the user's presets (both recalled
    as one undo step), save as a new preset, rename or delete the user preset recalled last, open the
    presets folder. A file that is not a preset changes nothing and says so. */
class PresetsButton : public juce::TextButton
{
public:
    explicit PresetsButton (TuneProcessor&);

    /** Menu item IDs; the presets follow from firstPresetItem in the library's order (program order). */
    enum Item
    {
        saveItem = 1,
        renameItem,
        deleteItem,
        folderItem,
        firstPresetItem = 1000
    };

    /** The menu in the interface language, with the preset recalled last ticked. */
    juce::PopupMenu buildMenu();

    /** Does what a menu item says. */
    void perform (int itemId);

    /** Recalls library entry index as one undo step; false (and tells why) if nothing changed. */
    bool recall (int index);
    /** Saves the whole state now as the user preset `name` (asks before replacing one); false if not. */
    bool saveAs (const juce::String& name);
    /** Renames the user preset recalled last; false (and tells why) if not. */
    bool renameCurrent (const juce::String& newName);
    /** Deletes the user preset recalled last (the menu asks first); false if not. */
    bool deleteCurrent();

    void applyLanguage();

    /** The preset's name as the menu shows it, in the interface language, ready to draw. */
    static juce::String shownName (const PresetLibrary::Entry& entry);

    /** The shown name of the preset recalled since the last call, by any path (a program change too),
        or empty when none was. */
    juce::String newlyRecalled();

    /** The notice for a preset that a program change (or the host) asked for and that changed nothing
        since the last call (a corrupt or vanished file, a number with no preset), ready to draw; empty
        when there was none. */
    juce::String newlyRefused();

    /** Called after a preset was recalled. */
    std::function<void()> onPresetRecalled;

    // What the menu asks the user; alert windows by default, tests replace them.
    /** Shows a problem (title, message). */
    std::function<void (const juce::String&, const juce::String&)> showProblem;
    /** Asks for a name (prompt, initial text) and calls back with it, if given. */
    std::function<void (const juce::String&, const juce::String&, std::function<void (const juce::String&)>)>
        askName;
    /** Asks a yes-or-no question and calls back on yes. */
    std::function<void (const juce::String&, std::function<void()>)> confirm;

private:
    using juce::Button::clicked; // the modifier-key overload stays the framework's
    void clicked() override;
    /** The user preset recalled last, or -1. */
    int currentUserPreset() const;
    /** Tells a library problem; true when there was none. */
    bool told (PresetLibrary::Problem problem);

    TuneProcessor& processor;
    std::unique_ptr<juce::AlertWindow> dialog;
    std::uint32_t recallsSeen = 0;
    std::uint32_t refusalsSeen = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetsButton)
};
