#pragma once

#include <vector>

/** The notes of a whole take, found with hindsight from its analyses (one reading every hop), for a
    look-ahead natural correction (TakeCentres).

    - A note is a stretch of voice that stays within a vibrato's reach (80 cents) of its own median over
      the last vibrato cycle. Readings beyond it for 30 ms start a new note at the first of them: a leap,
      the other note of a trill or mordent held that long, a change of note after a glide. Shorter
      excursions (a trill's moves too brief to be notes, a tracker's slip) stay in the note.
    - A break in the voice longer than 50 ms ends the note; a shorter one does not, unless the voice
      comes back beyond reach.
    - A stretch shorter than a note (0.1 s) that only moves one way (a scoop into a note, a fall out of it)
      belongs to the note it moves toward.
    - A boundary between two notes found within one stretch of voice lies where the readings pass halfway
      between the two notes' medians, in the middle of the glide. */
namespace TakeNotes
{
struct Reading
{
    bool voiced = false;
    float cents = 0.0f; ///< pitch of a voiced reading, any fixed reference
};

/** Readings [first, last]: the voiced ones among them are the note's. */
struct Span
{
    int first = 0, last = 0;
};

/** The notes in order, none overlapping; every voiced reading lies in one. */
std::vector<Span> find (const std::vector<Reading>& readings, double analysesPerSecond);

/** Readings that move faster than any vibrato (a glide between notes): they count toward no centre. */
std::vector<bool> gliding (const std::vector<Reading>& readings, double analysesPerSecond);
} // namespace TakeNotes
