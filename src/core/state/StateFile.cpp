/*
 * Reads a saved state from a file with a size cap, maps the bounded reader's outcome onto the
 * file's own status, then tries the bytes first as a wrapped blob. Only when the bytes carry no
 * wrapping at all does it try them as plain XML text.
 */
#include "core/state/StateFile.h"

#include "core/io/BoundedFile.h"
#include "core/state/SavedState.h"

StateFile::Result StateFile::read (const juce::File& file, const juce::StringArray& parameterIds)
{
    Result result;
    // Room for the framework's binary wrapping around the largest XML text.
    const auto read = BoundedFile::read (file, SavedState::maxXmlBytes + 16);
    switch (read.status)
    {
        case BoundedFile::Result::Status::ok:
            break;
        case BoundedFile::Result::Status::missing:
            result.status = Result::Status::missing;
            return result;
        case BoundedFile::Result::Status::tooLarge:
            result.status = Result::Status::tooLarge;
            return result;
        case BoundedFile::Result::Status::unreadable:
            result.status = Result::Status::unreadable;
            return result;
    }

    const auto* bytes = read.bytes.data();
    const auto size = read.bytes.size();
    result.state = SavedState::readBlob (bytes, size, parameterIds);
    // A blob whose wrapping is well-formed but whose XML is refused stays refused: only bytes with
    // no wrapping are reread as plain text.
    if (result.state == nullptr && !SavedState::unwrap (bytes, size))
        result.state = SavedState::readText ({bytes, size}, parameterIds);
    result.status = result.state != nullptr ? Result::Status::ok : Result::Status::notAState;
    return result;
}
