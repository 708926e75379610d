#pragma once

#include "core/tuning/TuningLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class TuneProcessor;

/** The step strip's "Tuning" button and its menu: load a .scl file, save as a .scl file, the library's
    entries, open the library folder, reset the offsets. A refused file changes nothing and says why. */
class TuningButton : public juce::TextButton
{
public:
    explicit TuningButton (TuneProcessor&);

    /** Where the button sits: the strip's label column, above "Bypass" (strip bounds in the parent). */
    static juce::Rectangle<int> boundsFor (juce::Rectangle<int> stripBounds);

    /** Menu item IDs; the library's entries follow from firstLibraryItem in entries() order. */
    enum Item
    {
        loadItem = 1,
        saveItem,
        folderItem,
        resetItem,
        hintItem,
        firstLibraryItem = 100
    };

    /** The menu in the interface language; remembers the library entries it lists. */
    juce::PopupMenu buildMenu();

    /** Does what a menu item says (item IDs of the last buildMenu()). */
    void perform (int itemId);

    /** Applies a library entry; returns false (and tells why) if it was refused. */
    bool applyEntry (const TuningLibrary::Entry&);

    void applyLanguage();

    /** Called after the steps or offsets changed through this menu. */
    std::function<void()> onTuningChanged;
    /** Called when a tuning was loaded (a library entry or a file), with its name ready to draw. */
    std::function<void (const juce::String&)> onTuningLoaded;

    /** Shows a refusal (title, message); an alert window by default, tests replace it. */
    std::function<void (const juce::String&, const juce::String&)> showProblem;

private:
    using juce::Button::clicked; // the modifier-key overload stays the framework's
    void clicked() override;
    void chooseFileToLoad();
    void chooseFileToSave();

    TuneProcessor& processor;
    std::vector<TuningLibrary::Entry> listed;
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningButton)
};
