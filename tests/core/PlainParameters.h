#pragma once

#include "core/TuneProcessor.h"

/** Sets a parameter to a plain value (in its own unit) as a host would, notifying the host. */
inline void setPlain (TuneProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}
