#pragma once

#include <string>

class TuneProcessor;

/** A user preset file: the processor's saved state (SavedState::toXml, offsets included) as UTF-8 XML
    text, without the pitch graph switch and the editor's size (views, not sounds). Read back through
   StateFile, with all the checks of a restored state; the preset's name is the file's name. */
namespace PresetFile
{
inline constexpr const char* extension = ".mirvanepreset";

/** The whole state of the processor now, as a preset file holds it. */
std::string text (TuneProcessor& processor);
} // namespace PresetFile
