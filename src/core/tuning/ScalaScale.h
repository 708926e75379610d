#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/** The Scala scale format (.scl), read and written without any framework, so that anything can call it.

    A file: lines starting with '!' are comments; the first other line is the description, the next the
    number of notes, then one pitch per line. A pitch holding a '.' is in cents; otherwise it is a ratio
    a/b or a whole number a (= a/1). Text after the pitch is a label. 1/1 is implicit; the last pitch is
    the period. Lines after the last pitch are ignored unless they hold more pitches. */
namespace Scala
{
constexpr std::size_t maxFileBytes = 65536; ///< larger files are refused unread
constexpr int maxNotes = 24; ///< notes per octave, 1/1 and the period's repeat not counted twice

struct Pitch
{
    double cents = 0.0; ///< above 1/1
    std::string text;   ///< as written
    int line = 0;       ///< 1-based line in the file
    int stepLabel = -1; ///< k of a "step k" label (as written by exportScale), or -1
};

struct Scale
{
    std::string description;
    std::vector<Pitch> pitches; ///< ascending, above 1/1; the last is the period (1200 cents)
    int rootStep = -1;          ///< k of a "! 1/1 = step k" comment (as written by exportScale), or -1
    double rootOffsetCents = 0.0;
};

/** Why a file was refused: what, where, and the values concerned (as written in the file). */
struct Error
{
    enum class Code
    {
        none,
        tooLarge,       ///< value: the size in bytes
        empty,          ///< no description line
        noCount,        ///< line: the description's
        badCount,       ///< value: the count line's text
        noNotes,        ///< the count is 0
        tooManyNotes,   ///< value: the count
        badPitch,       ///< value: text that is no number
        zeroRatio,      ///< value: the ratio
        negativePitch,  ///< value: the pitch
        hugeNumber,     ///< value: the pitch
        outOfRange,     ///< value: the pitch, outside 1/1..2/1
        notAscending,   ///< value: the pitch; other: the previous one
        wrongPeriod,    ///< value: the last pitch
        missingPitches, ///< value: the count; other: how many pitches were found
        extraPitch,     ///< value: a pitch beyond the count
        collision,      ///< value: the pitch that found no free step; other: the pitch on its step
        unreadable,     ///< value: the file's path
    };
    Code code = Code::none;
    int line = 0;
    std::string value;
    int otherLine = 0;
    std::string otherValue;

    /** The English message, e.g. "line 5: 3/0 is not a ratio of two positive whole numbers". */
    std::string message() const;
};

struct ParseResult
{
    bool ok = false;
    Scale scale;
    Error error;
};

/** Reads a whole file. Refuses (with a message naming the line and value) any text that is not a scale
    of 1..24 notes, strictly ascending pitches between 1/1 and 2/1, ending in a period of 2/1 (1200 cents
    within 0.01). Never throws; bounded work for any input. */
ParseResult parse (std::string_view text);

/** Where one scale lands on the 24 quarter-tone steps. */
struct Placement
{
    bool on[24] = {};
    float offsetCents[24] = {};
};

struct PlaceResult
{
    bool ok = false;
    Placement placement;
    Error error;
};

/** Puts 1/1 on step 0 and each other pitch (but the period) on step round(c / 50) with offset c - 50 k;
    a pitch whose step is taken moves to a free neighbouring step if its offset stays within 50 cents,
    otherwise the scale is refused naming both pitches. Files whose every pitch has a "step k" label (and
    a "1/1 = step k" comment where step 0 is off) go back to exactly those steps when they fit. */
PlaceResult place (const Scale& scale);

/** A .scl text of the enabled steps: cents relative to the lowest enabled step (the root when step 0 is
    on), each labelled "step k", ending in 2/1. description is written as the description line. */
std::string exportScale (const bool* on, const float* offsetCents, const std::string& description);
} // namespace Scala
