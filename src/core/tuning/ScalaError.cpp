/*
 * Builds the English text of a scale refusal from the error's fields. The code selects the
 * sentence, value and otherValue are inserted as text, and line and otherLine name the lines
 * involved.
 */
#include "core/tuning/ScalaScale.h"

// The English text of a refusal (the editor words the Arabic one from the same fields).

std::string Scala::Error::message() const
{
    const std::string at = "line " + std::to_string (line) + ": ";
    const std::string q = "\"" + value + "\"";
    switch (code)
    {
        case Code::none:
            // The code none has no message. Any value outside the switch also reaches the empty
            // return at the end.
            return {};
        case Code::tooLarge:
            // The size is inserted as the text it was given, not computed here.
            return "the file is " + value + " bytes; a scale file is at most 65536 bytes";
        case Code::empty:
            return "the file is empty: no description line";
        case Code::noCount:
            return "no note count after the description";
        case Code::badCount:
            return at + "the note count " + q + " is not a whole number";
        case Code::noNotes:
            return at + "the note count is 0; a scale needs at least its period, 2/1";
        case Code::tooManyNotes:
            return at + value + " notes; at most 24 fit the steps";
        case Code::badPitch:
            return at + q + " is not a pitch (cents with a '.', a ratio a/b or a whole number)";
        case Code::zeroRatio:
            return at + "the ratio " + q + " has a zero in it";
        case Code::negativePitch:
            return at + "the pitch " + q + " is negative";
        case Code::hugeNumber:
            return at + "the pitch " + q + " is too large";
        case Code::outOfRange:
            return at + "the pitch " + q + " (" + otherValue + " cents) is not between 1/1 and 2/1";
        case Code::notAscending:
            return at + "the pitch " + q + " is not above the one before it (" + otherValue + ", line " +
                   std::to_string (otherLine) + ")";
        case Code::wrongPeriod:
            return at + "the last pitch, " + q + " (" + otherValue + " cents), must be the octave 2/1";
        case Code::missingPitches:
            // Here value is the count the file declares and otherValue the number of pitches it
            // actually holds.
            return at + "the count says " + value + " notes but the file has " + otherValue;
        case Code::extraPitch:
            return at + "the pitch " + q + " is one more than the count (" + otherValue + ", line " +
                   std::to_string (otherLine) + ") says";
        case Code::unreadable:
            return "cannot read " + value;
        case Code::collision:
            // The line reference appears only when otherLine is above 0; with 0 the message reads
            // "...taken by X and no neighbouring step...".
            return at + "the pitch " + q + " has no free step: its step is taken by " + otherValue +
                   (otherLine > 0 ? " (line " + std::to_string (otherLine) + ")" : std::string()) +
                   " and no neighbouring step is within 50 cents";
    }
    return {};
}
