#pragma once

#include "core/io/InputEndSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** INPUT's bytes as its format reader sees them, watched for the moment the reader wants more than the
    file holds, and for how far it has read. Readers fill whatever lies beyond the end with silence and
    report success, so this is how a render learns that a header claimed more samples than there are. */
class WatchedInputStream : public juce::InputStream, public InputEndSignal
{
public:
    explicit WatchedInputStream (std::unique_ptr<juce::InputStream> source);

    bool ranDry() const override { return dry; }
    long long readExtent() const override { return extent; }
    void forgetRunningDry() { dry = false; }

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return source->setPosition (newPosition); }

private:
    std::unique_ptr<juce::InputStream> source;
    bool dry = false;
    long long extent = 0;
};

namespace WatchedInput
{
/** A reader for the file through a watched stream, tried with the formats its extension names (as
    AudioFormatManager::createReaderFor does); nullptr when none reads it. watch is set to the stream,
    which the reader owns. */
std::unique_ptr<juce::AudioFormatReader> open (juce::AudioFormatManager& formats, const juce::File& file,
                                               const InputEndSignal*& watch);
} // namespace WatchedInput
