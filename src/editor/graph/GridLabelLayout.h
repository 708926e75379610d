#pragma once

/** Where the pitch graph writes the names of its lines: each name is a box of one height, centred on
    its line's row when there is room, moved a little when neighbours crowd it, and left out when even
    that would make two names overlap.

    Names that must be read are placed first (the step the voice is held on, the maqam's tonic): among
    themselves they may move up to twice a name's height (half of one, unless an edge presses them), so
    two of them are shown even on lines a quarter tone apart or on the same row. The others follow by
   priority, the highest first and, among equals, those nearest the focus row (the voice) first; each may move
   only `nudge` from its line and never moves a name already placed further than that name may move. Plain
   C++, allocates nothing. */
namespace GridLabelLayout
{
/** Most names one call places. */
inline constexpr int maxLabels = 96;

/** One line's name, as asked for. */
struct Wish
{
    float y = 0.0f;      ///< the line's row (grows downwards)
    int priority = 0;    ///< higher is placed first
    bool always = false; ///< shown whatever else is crowded out
};

/** The room the names have. */
struct Room
{
    float height = 10.0f; ///< a name's height: two names closer than this overlap
    float top = 0.0f;     ///< the first row a name may cover
    float bottom = 0.0f;  ///< the row below the last a name may cover
    float nudge = 2.5f;   ///< how far an ordinary name may move from its line
    float focusY = 0.0f;  ///< among equal priorities, names nearer this row come first
};

/** Writes to shownY[i] the row of name i's centre, or a value that is not a number when name i is left
    out; returns how many are shown. A count above maxLabels places the first maxLabels; a wish whose
    row is not a number, or an ordinary one whose row lies outside [top, bottom], is left out. */
int place (const Wish* wishes, int count, const Room& room, float* shownY) noexcept;
} // namespace GridLabelLayout
