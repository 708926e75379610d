#pragma once

/** Tells a reading loop how much of its input the format reader has really read (WatchedInput). */
struct InputEndSignal
{
    virtual ~InputEndSignal() = default;
    /** The reader wanted bytes beyond the end of the file. */
    virtual bool ranDry() const = 0;
    /** How far into the file the reader has read, in bytes (the furthest byte, headers included). */
    virtual long long readExtent() const = 0;

    /** No format we read packs more sample frames into a byte than this: a FLAC frame of 65536
        samples of one constant value takes at least 12 bytes. A reader that hands out more for the
        part of the file it has read is making up silence (a decoder that stopped decoding does that). */
    static constexpr long long maxFramesPerByte = 65536 / 12 + 1;
};
