/*
 * Turns the processor's saved state into preset text after removing the graph, editor-scale and
 * follow attributes; a null state gives an empty string.
 */
#include "core/presets/PresetFile.h"

#include "core/TuneProcessor.h"

std::string PresetFile::text (TuneProcessor& processor)
{
    auto xml = processor.stateXml();
    if (xml == nullptr)
        return {};
    xml->removeAttribute (TuneProcessor::stateGraphAttribute);
    xml->removeAttribute (TuneProcessor::stateEditorScaleAttribute);
    xml->removeAttribute (TuneProcessor::stateFollowAttribute);
    return xml->toString().toStdString();
}
