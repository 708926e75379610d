/*
 * Keeps one list of all presets: the factory presets first, at their program indices, then the
 * user's preset files, sorted by natural order. Every public read takes the mutex and rebuilds the
 * cached list only when scanned is false. save, rename, remove, setFolder and rescan clear that
 * flag, so the next read sees the folder anew.
 */
#include "core/presets/PresetLibrary.h"

#include "core/presets/FactoryPresets.h"
#include "core/presets/PresetFile.h"

#include <algorithm>

namespace
{
// A cleaned name is cut to this many characters.
constexpr int kMaxNameLength = 80;
} // namespace

juce::File PresetLibrary::defaultFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Mirvane")
        .getChildFile ("Presets");
}

PresetLibrary::PresetLibrary (juce::File folder)
    : dir (std::move (folder))
{
}

juce::File PresetLibrary::folder() const
{
    // This locks the same mutex that save and rename hold. They therefore call fileFor, which goes
    // through folder(), before taking their own lock, because std::mutex is not recursive.
    const std::lock_guard<std::mutex> guard (lock);
    return dir;
}

void PresetLibrary::setFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> guard (lock);
    dir = folder;
    scanned = false;
}

void PresetLibrary::rescan()
{
    const std::lock_guard<std::mutex> guard (lock);
    scanned = false;
}

// The caller must already hold lock. Returning early while scanned is set keeps repeated reads
// from listing the folder again.
void PresetLibrary::scanLocked() const
{
    if (scanned)
        return;
    scanned = true;
    list.clear();
    const auto& factory = FactoryPresets::list();
    for (size_t i = 0; i < factory.size(); ++i)
        list.push_back ({juce::String::fromUTF8 (factory[i].nameEn), (int) i, {}});

    std::vector<Entry> user;
    for (const auto& file :
         dir.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFile::extension))
        user.push_back ({file.getFileNameWithoutExtension(), -1, file});
    // Natural comparison sorts "Take 2" before "Take 10".
    std::sort (user.begin(), user.end(),
               [] (const Entry& a, const Entry& b) { return a.name.compareNatural (b.name) < 0; });
    list.insert (list.end(), user.begin(), user.end());
}

std::vector<PresetLibrary::Entry> PresetLibrary::entries() const
{
    const std::lock_guard<std::mutex> guard (lock);
    scanLocked();
    return list;
}

int PresetLibrary::size() const
{
    const std::lock_guard<std::mutex> guard (lock);
    scanLocked();
    return (int) list.size();
}

std::optional<PresetLibrary::Entry> PresetLibrary::entry (int index) const
{
    const std::lock_guard<std::mutex> guard (lock);
    scanLocked();
    if (index < 0 || index >= (int) list.size())
        return std::nullopt;
    return list[(size_t) index];
}

int PresetLibrary::indexOf (const juce::File& file) const
{
    const std::lock_guard<std::mutex> guard (lock);
    scanLocked();
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].isFactory() && list[i].file == file)
            return (int) i;
    return -1;
}

// Control characters, DEL and characters that paths reject are dropped. For example, "
// ..My/Preset? " keeps " ..MyPreset ", trims to "..MyPreset", and loses its leading dots to become
// "MyPreset".
juce::String PresetLibrary::cleanName (const juce::String& name)
{
    juce::String kept;
    for (auto c : name)
        if (c >= 0x20 && c != 0x7f && !juce::String ("/\\:*?\"<>|").containsChar (c))
            kept += juce::String::charToString (c);
    kept = kept.trim();
    // A leading dot would hide the file.
    while (kept.startsWithChar ('.'))
        kept = kept.substring (1).trimStart();
    // trimEnd runs after the cut, so a space at the cut point is not left at the end of the name.
    return kept.substring (0, kMaxNameLength).trimEnd();
}

juce::File PresetLibrary::fileFor (const juce::String& name) const
{
    return folder().getChildFile (cleanName (name) + PresetFile::extension);
}

PresetLibrary::Problem PresetLibrary::save (const juce::String& name, const std::string& text, bool replace)
{
    const auto cleaned = cleanName (name);
    // Empty text is refused with the same badName problem as an empty name.
    if (cleaned.isEmpty() || text.empty())
        return Problem::badName;
    // fileFor takes lock itself, so it must run before the guard below.
    const auto file = fileFor (cleaned);
    const std::lock_guard<std::mutex> guard (lock);
    if (file.exists() && !replace)
        return Problem::exists;
    // The flag is cleared before writing, so even a failed or partial write leads to a fresh scan.
    scanned = false;
    if (!dir.createDirectory() || !file.replaceWithData (text.data(), text.size()))
        return Problem::writeFailed;
    return Problem::none;
}

PresetLibrary::Problem PresetLibrary::rename (int index, const juce::String& newName)
{
    // The entry is looked up under its own lock and copied out, and the file is then used under a
    // later lock.
    const auto found = entry (index);
    if (!found)
        return Problem::notFound;
    if (found->isFactory())
        return Problem::factory;
    const auto cleaned = cleanName (newName);
    if (cleaned.isEmpty())
        return Problem::badName;
    const auto target = fileFor (cleaned);
    const std::lock_guard<std::mutex> guard (lock);
    // Renaming to the same file succeeds without touching the disk.
    if (target == found->file)
        return Problem::none;
    // A new name that differs only in case is the same file on some systems: not "taken".
    if (target.exists() && !target.getFullPathName().equalsIgnoreCase (found->file.getFullPathName()))
        return Problem::exists;
    scanned = false;
    // The file can vanish between the scan and this call; that case is reported as notFound, not
    // as a failed write.
    if (!found->file.existsAsFile())
        return Problem::notFound;
    return found->file.moveFileTo (target) ? Problem::none : Problem::writeFailed;
}

PresetLibrary::Problem PresetLibrary::remove (int index)
{
    const auto found = entry (index);
    if (!found)
        return Problem::notFound;
    if (found->isFactory())
        return Problem::factory;
    const std::lock_guard<std::mutex> guard (lock);
    scanned = false;
    // As in rename, a file already gone since the scan gives notFound.
    if (!found->file.existsAsFile())
        return Problem::notFound;
    return found->file.deleteFile() ? Problem::none : Problem::writeFailed;
}
