#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What a file's reader must report before anything reads samples from it. No format we read holds
    more than 32 bits per sample, and JUCE's PCM readers never finish a read whose frame does not fit
    their 5760-byte buffer: an AIFF header claiming 53248-bit samples kept the renderer busy for ever.
    So: 1..32 bits per sample and 1..64 channels (one frame at most 256 bytes). */
namespace ReadableAudio
{
constexpr unsigned int maxBitsPerSample = 32;
constexpr int maxChannels = 64;

/** Empty when the reader's layout can be read; otherwise why not, for a message about INPUT. */
inline juce::String problem (const juce::AudioFormatReader& reader)
{
    if (reader.bitsPerSample < 1 || reader.bitsPerSample > maxBitsPerSample)
        return "its header gives " + juce::String (reader.bitsPerSample) + " bits per sample (at most " +
               juce::String (maxBitsPerSample) + " can be read)";
    if (reader.numChannels < 1 || (int) reader.numChannels > maxChannels)
        return "its header gives " + juce::String (reader.numChannels) + " channels (1 to " +
               juce::String (maxChannels) + " can be read)";
    return {};
}
} // namespace ReadableAudio
