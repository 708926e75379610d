#include "core/presets/PresetFile.h"

#include "core/TuneProcessor.h"

std::string PresetFile::text (TuneProcessor& processor)
{
    auto xml = processor.stateXml();
    if (xml == nullptr)
        return {};
    xml->removeAttribute (TuneProcessor::stateGraphAttribute);
    xml->removeAttribute (TuneProcessor::stateEditorScaleAttribute); // a preset keeps the sound, not the window
    return xml->toString().toStdString();
}
