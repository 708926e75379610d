#pragma once

#include "engine/notes/NoteEvent.h"
#include "engine/notes/NotePitch.h"

#include <cstdint>
#include <vector>

/** The notes a stream of sung-note events describes, for the tests: each note-on with the bend sent
    before it, and its end. Also says whether RPN 0 stated the bend range before the first note. */
struct SungNoteList
{
    struct Note
    {
        int key = 0;
        double bendCents = 0.0;
        std::int64_t start = 0, end = -1; ///< samples; end -1 while unended
        double keyCents() const { return 100.0 * key + bendCents; }
    };

    std::vector<Note> notes;
    bool rangeStatedFirst = false; ///< CC 101/100 = 0, 6 = range, 38 = 0 before the first note-on
    bool ordered = true;           ///< stamps never go back

    static SungNoteList of (const std::vector<NoteEvent>& events)
    {
        SungNoteList list;
        int bend = 8192, rpnMsb = 127, rpnLsb = 127, rangeSemitones = -1, rangeCents = -1;
        std::int64_t last = INT64_MIN;
        for (const auto& e : events)
        {
            list.ordered = list.ordered && e.sample >= last;
            last = e.sample;
            const int status = e.bytes[0] & 0xF0;
            if (e.isPitchBend())
                bend = e.bendValue();
            else if (status == 0xB0)
            {
                const int cc = e.bytes[1], v = e.bytes[2];
                if (cc == 101)
                    rpnMsb = v;
                else if (cc == 100)
                    rpnLsb = v;
                else if (cc == 6 && rpnMsb == 0 && rpnLsb == 0)
                    rangeSemitones = v;
                else if (cc == 38 && rpnMsb == 0 && rpnLsb == 0)
                    rangeCents = v;
            }
            else if (e.isNoteOn())
            {
                if (list.notes.empty())
                    list.rangeStatedFirst =
                        rangeSemitones == NotePitch::bendRangeSemitones && rangeCents == 0;
                Note n;
                n.key = e.bytes[1];
                n.bendCents = (bend - 8192) / 8192.0 * 100.0 * NotePitch::bendRangeSemitones;
                n.start = e.sample;
                list.notes.push_back (n);
            }
            else if (e.isNoteOff() && !list.notes.empty() && list.notes.back().end < 0 &&
                     list.notes.back().key == e.bytes[1])
                list.notes.back().end = e.sample;
        }
        return list;
    }
};
