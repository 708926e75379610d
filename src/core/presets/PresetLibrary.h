#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

/** The presets the host's program list and the editor's Presets menu show, in one order: the factory
    presets (FactoryPresets), then the user's preset files (PresetFile) in the Presets folder, sorted
    by name. Program n is entry n. Any thread but the audio thread: the list is behind a mutex. */
class PresetLibrary
{
public:
    struct Entry
    {
        juce::String name;     ///< the factory preset's English name, or the file's name
        int factoryIndex = -1; ///< position in FactoryPresets::list(), or -1 for a user preset
        juce::File file;       ///< the user preset's file
        bool isFactory() const { return factoryIndex >= 0; }
    };

    enum class Problem
    {
        none,
        badName,    ///< nothing usable as a file name is left of the name
        exists,     ///< another user preset has that name
        notFound,   ///< no such entry, or its file has gone
        factory,    ///< factory presets cannot be renamed or deleted
        writeFailed ///< the folder or the file could not be written
    };

    /** <user application data>/Mirvane/Presets (~/.config/Mirvane/Presets on Linux), beside Tunings. */
    static juce::File defaultFolder();

    explicit PresetLibrary (juce::File folder = defaultFolder());

    juce::File folder() const;
    /** Lists the user presets of another folder (tests, hosts that sandbox). */
    void setFolder (const juce::File& folder);
    /** Reads the folder again (it is read on first use, and after every change made here). */
    void rescan();

    std::vector<Entry> entries() const;
    int size() const;
    std::optional<Entry> entry (int index) const;
    /** The entry of a user preset file, or -1. */
    int indexOf (const juce::File& file) const;

    /** Writes text as the user preset `name` (replacing one of that name when replace is set). */
    Problem save (const juce::String& name, const std::string& text, bool replace);
    Problem rename (int index, const juce::String& newName);
    Problem remove (int index);

    /** The name as a preset file can carry it: trimmed, without path separators, the characters other
        systems forbid in file names and control characters; at most 80 characters; empty if nothing
        is left. */
    static juce::String cleanName (const juce::String& name);

    /** The file a user preset of this name has (its cleaned name, in the folder). */
    juce::File fileFor (const juce::String& name) const;

private:
    void scanLocked() const;

    mutable std::mutex lock;
    juce::File dir;
    mutable std::vector<Entry> list;
    mutable bool scanned = false;
};
