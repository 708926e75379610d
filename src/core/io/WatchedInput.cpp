#include "core/io/WatchedInput.h"

#include <algorithm>

WatchedInputStream::WatchedInputStream (std::unique_ptr<juce::InputStream> s)
    : source (std::move (s))
{
}

bool WatchedInputStream::isExhausted()
{
    // Decoders ask this before they read more; at the end of the file that means they ran out.
    const bool exhausted = source->isExhausted();
    dry = dry || exhausted;
    return exhausted;
}

int WatchedInputStream::read (void* destBuffer, int maxBytesToRead)
{
    const int got = source->read (destBuffer, maxBytesToRead);
    if (got > 0)
        extent = std::max (extent, source->getPosition());
    dry = dry || (maxBytesToRead > 0 && got <= 0);
    return got;
}

std::unique_ptr<juce::AudioFormatReader>
WatchedInput::open (juce::AudioFormatManager& formats, const juce::File& file, const InputEndSignal*& watch)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (!format->canHandleFile (file))
            continue;
        auto fileStream = file.createInputStream();
        if (fileStream == nullptr)
            return nullptr;
        auto stream = std::make_unique<WatchedInputStream> (std::move (fileStream));
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
        if (reader == nullptr)
            continue;
        // Opening reads headers, and some formats look at the end of the file: only later reads count.
        stream->forgetRunningDry();
        watch = stream.release(); // owned by the reader from here on
        return reader;
    }
    return nullptr;
}
