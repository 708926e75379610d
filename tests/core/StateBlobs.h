#pragma once

#include "core/TuneProcessor.h"

// Saved-state blobs written by hand, for the tests of restore.

/** XML text in the framework's binary wrapping, as a host would hand it back. */
inline juce::MemoryBlock blobOf (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
    return blob;
}

inline void restore (TuneProcessor& p, const juce::MemoryBlock& blob)
{
    p.setStateInformation (blob.getData(), (int) blob.getSize());
}
