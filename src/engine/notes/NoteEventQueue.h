#pragma once

#include "engine/notes/NoteEvent.h"

#include <array>
#include <cstdint>

/** Sung-note events waiting for the block in which they are due, oldest first. A fixed ring on one
    thread (the audio thread pushes and drains it): nothing allocates; a push into a full queue is refused. */
class NoteEventQueue
{
public:
    /** About 25 notes' worth; events wait at most the latency plus one block. */
    static constexpr int capacity = 256;

    bool push (const NoteEvent& e) noexcept
    {
        if (count == capacity)
            return false;
        slots[(std::size_t) ((head + count) % capacity)] = e;
        ++count;
        return true;
    }

    bool empty() const noexcept { return count == 0; }
    int size() const noexcept { return count; }
    const NoteEvent& front() const noexcept { return slots[(std::size_t) head]; }

    void pop() noexcept
    {
        if (count == 0)
            return;
        head = (head + 1) % capacity;
        --count;
    }

    void clear() noexcept { head = count = 0; }

private:
    std::array<NoteEvent, capacity> slots{};
    int head = 0, count = 0;
};
