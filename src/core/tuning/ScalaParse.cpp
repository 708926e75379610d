/*
 * Parses Scala .scl text into a Scale, or refuses it with an Error that quotes the offending line.
 * parse() splits the text into lines and hands them to a ScalaReader in order. '!' comments go to
 * readComment wherever they appear, the first other line becomes the description, the next
 * non-blank one goes to readCount, and every later line goes to readPitch. The reader's count,
 * countLine and earlyOctave carry state from line to line. Each step returns false at the first
 * refusal so that parse stops there, and the checks that need the whole file run after the loop.
 */
#include "core/tuning/ScalaScale.h"

#include "core/text/NumberText.h"
#include "core/text/Utf8Bytes.h"

#include <cmath>

// Reading .scl text. Every refusal names the line and the text it found there.

namespace
{
using Scala::Error;
using Code = Error::Code;

// Strips only spaces, tabs and carriage returns from both ends; any other whitespace stays part of
// the text.
std::string_view trim (std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix (1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix (1);
    return s;
}

// An empty string is not all digits, so an empty count, numerator or denominator is refused rather
// than read as 0.
bool allDigits (std::string_view s)
{
    if (s.empty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// A whole number of up to 18 digits (leading zeros aside): beyond that the ratio could not be exact.
bool readWhole (std::string_view s, double& value, bool& huge)
{
    if (!allDigits (s))
        return false;
    // Leading zeros are dropped before the length check, keeping one digit so that "000" still
    // reads as 0 and "0003" counts as one digit.
    while (s.size() > 1 && s.front() == '0')
        s.remove_prefix (1);
    // Eighteen digits stay below the largest long long, so the loop below cannot overflow; a
    // longer number is reported through huge and no value is produced.
    huge = s.size() > 18;
    if (huge)
        return true;
    long long v = 0;
    for (const char c : s)
        v = v * 10 + (c - '0');
    value = (double) v;
    return true;
}

std::string centsText (double cents)
{
    return NumberText::fixed (cents, 3);
}

struct ScalaReader
{
    Scala::ParseResult result;
    bool haveDescription = false;
    int count = -1;
    int countLine = 0;
    int earlyOctave = -1; ///< a 2/1 before the count's last pitch: the count may be wrong

    // Fills result.error and always returns false, so callers can write return fail(...); an
    // otherLine of 0 means no second line is named.
    bool fail (Code code, int line, std::string_view value = {}, int otherLine = 0,
               std::string otherValue = {})
    {
        result.ok = false;
        // What is quoted from the file is shown on terminals and in the editor: escaped.
        result.error = {code, line, Utf8Bytes::shown (value), otherLine, Utf8Bytes::shown (otherValue)};
        return false;
    }

    // "! 1/1 = step k +c": where an exported scale without step 0 had its 1/1.
    void readComment (std::string_view comment)
    {
        // Example: "! 1/1 = step 3 -12.5" arrives without its '!', so stepText is "3" and the
        // trimmed rest is "-12.5", giving rootStep 3 and rootOffsetCents -12.5. A step outside
        // 0..23 leaves the scale untouched, and an offset that cannot be read or exceeds 50 cents
        // becomes 0.
        comment = trim (comment);
        constexpr std::string_view prefix = "1/1 = step ";
        if (comment.substr (0, prefix.size()) != prefix)
            return;
        const auto rest = comment.substr (prefix.size());
        const auto stepText = rest.substr (0, rest.find_first_of (" \t"));
        const auto k = NumberText::toInteger (stepText);
        if (!k || *k < 0 || *k > 23)
            return;
        const auto offset = NumberText::toDouble (trim (rest.substr (stepText.size())));
        result.scale.rootStep = (int) *k;
        result.scale.rootOffsetCents = offset && std::abs (*offset) <= 50.0 ? *offset : 0.0;
    }

    bool readCount (std::string_view line, int lineNo)
    {
        const auto text = trim (line);
        const auto token = text.substr (0, text.find_first_of (" \t"));
        if (!allDigits (token))
            return fail (Code::badCount, lineNo, text);
        // Counts longer than six digits skip conversion and are refused like any count above
        // maxNotes, so no count text can overflow the integer; both "25" and "1234567" end in
        // tooManyNotes.
        const auto number = token.size() > 6 ? std::nullopt : NumberText::toInteger (token);
        if (!number || *number > Scala::maxNotes)
            return fail (Code::tooManyNotes, lineNo, token);
        count = (int) *number;
        countLine = lineNo;
        if (count == 0)
            return fail (Code::noNotes, lineNo, token);
        return true;
    }

    bool readPitch (std::string_view line, int lineNo)
    {
        const auto text = trim (line);
        if (text.empty())
            return true; // blank lines between pitches carry nothing
        const auto token = text.substr (0, text.find_first_of (" \t"));
        auto& pitches = result.scale.pitches;
        // An earlier pitch at the octave is now followed by another line, so it was not the period
        // after all; the refusal names that earlier pitch and its cents, not this line.
        if (earlyOctave >= 0)
        {
            const auto& early = pitches[(std::size_t) earlyOctave];
            return fail (Code::outOfRange, early.line, early.text, 0, centsText (early.cents));
        }
        // Once count pitches are stored, any further non-blank, non-comment line is refused,
        // naming the count line and the count.
        if ((int) pitches.size() == count)
            return fail (Code::extraPitch, lineNo, token, countLine, std::to_string (count));
        // A leading minus is refused before either number reader runs, so every pitch read below
        // comes from non-negative text.
        if (!token.empty() && token.front() == '-')
            return fail (Code::negativePitch, lineNo, token);

        Scala::Pitch pitch;
        pitch.line = lineNo;
        pitch.text = std::string (token);
        // A '.' anywhere makes the token cents: "701.955" is taken as it is, while "3/2" goes to
        // the ratio branch.
        if (token.find ('.') != std::string_view::npos)
        {
            const auto cents = NumberText::toDouble (token);
            if (!cents)
                return fail (Code::badPitch, lineNo, token);
            pitch.cents = *cents;
            if (!std::isfinite (pitch.cents) || std::abs (pitch.cents) > 1e9)
                return fail (Code::hugeNumber, lineNo, token);
        }
        else
        {
            const auto slash = token.find ('/');
            const auto numText = token.substr (0, slash);
            const auto denText =
                slash == std::string_view::npos ? std::string_view ("1") : token.substr (slash + 1);
            double num = 0.0, den = 0.0;
            bool hugeNum = false, hugeDen = false;
            // Ratio example: "3/2" gives 1200 × log2(1.5) ≈ 701.955 cents, and "2" reads as 2/1,
            // which is 1200 cents; "/2", "3/2/1" and "3/x" fail readWhole and are refused as
            // badPitch.
            if (!readWhole (numText, num, hugeNum) || !readWhole (denText, den, hugeDen))
                return fail (Code::badPitch, lineNo, token);
            if (hugeNum || hugeDen)
                return fail (Code::hugeNumber, lineNo, token);
            // Zero in either part is refused before log2, which would otherwise yield minus
            // infinity or a division by zero.
            if (num == 0.0 || den == 0.0)
                return fail (Code::zeroRatio, lineNo, token);
            pitch.cents = 1200.0 * std::log2 (num / den);
        }

        // The label is the text after the token: "step 7" sets stepLabel to 7, "step 30" passes
        // the length test but is 24 or more and gives -1, and "step 123" fails the length test and
        // keeps the default -1.
        const auto label = trim (text.substr (token.size()));
        if (label.substr (0, 5) == "step " && allDigits (trim (label.substr (5))) &&
            trim (label.substr (5)).size() <= 2)
        {
            const auto k = NumberText::toInteger (trim (label.substr (5))).value_or (-1);
            pitch.stepLabel = k < 24 ? (int) k : -1;
        }

        // The pitch at index count - 1 is the period and must lie within 0.01 cent of 1200; with a
        // count of 3, indexes 0 and 1 are ordinary pitches and index 2 is the period.
        const bool isPeriod = (int) pitches.size() == count - 1;
        if (isPeriod)
        {
            if (std::abs (pitch.cents - 1200.0) > 0.01)
                return fail (Code::wrongPeriod, lineNo, token, 0, centsText (pitch.cents));
        }
        else if (std::abs (pitch.cents - 1200.0) <= 0.01 &&
                 (pitches.empty() || pitch.cents > pitches.back().cents))
        {
            // Fine if the file ends here (then the count is wrong); more pitches make it out of range.
            earlyOctave = (int) pitches.size();
            pitches.push_back (pitch);
            return true;
        }
        else if (!(pitch.cents > 0.0 && pitch.cents < 1200.0))
            return fail (Code::outOfRange, lineNo, token, 0, centsText (pitch.cents));
        // The ascent is strict and is checked for the period too, against the pitch stored just
        // before it.
        if (!pitches.empty() && !(pitch.cents > pitches.back().cents))
            return fail (Code::notAscending, lineNo, token, pitches.back().line, pitches.back().text);
        pitches.push_back (pitch);
        return true;
    }
};
} // namespace

Scala::ParseResult Scala::parse (std::string_view text)
{
    ScalaReader r;
    // The size check comes first, so an oversized text is refused without being scanned.
    if (text.size() > maxFileBytes)
    {
        r.fail (Code::tooLarge, 0, std::to_string (text.size()));
        return r.result;
    }

    // A byte-order mark is no part of the description line.
    if (text.substr (0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix (3);

    // Lines end in LF, CR LF or a CR alone (as older Mac editors write).
    int lineNo = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        auto end = text.find_first_of ("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto line = text.substr (start, end - start);
        // A CR LF pair is skipped as one ending. At the end of the text, start passes text.size()
        // and the loop ends, so a final line ending adds no empty line.
        start = end + (text.substr (end, 2) == "\r\n" ? 2 : 1);
        ++lineNo;

        // A '!' counts only in the first column. Comments may appear anywhere, before the
        // description too, and never take the place of a scale line.
        if (!line.empty() && line.front() == '!')
        {
            r.readComment (line.substr (1));
            continue;
        }
        if (!r.haveDescription)
        {
            // The first non-comment line is the description even when it is blank.
            r.result.scale.description = std::string (trim (line));
            r.haveDescription = true;
            continue;
        }
        if (r.count < 0)
        {
            // Blank lines between the description and the count are skipped.
            if (trim (line).empty())
                continue;
            if (!r.readCount (line, lineNo))
                return r.result;
            continue;
        }
        if (!r.readPitch (line, lineNo))
            return r.result;
    }

    // These checks need the whole file. Text holding only comments, or nothing, is empty. A
    // missing count names the last line read. Too few pitches names the count line, the count and
    // the number found, which is also how a file ending on an early 2/1 is reported.
    if (!r.haveDescription)
        r.fail (Code::empty, 0);
    else if (r.count < 0)
        r.fail (Code::noCount, lineNo);
    else if ((int) r.result.scale.pitches.size() < r.count)
        r.fail (Code::missingPitches, r.countLine, std::to_string (r.count), 0,
                std::to_string (r.result.scale.pitches.size()));
    else
        r.result.ok = true;
    return r.result;
}
