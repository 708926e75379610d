#pragma once

#include <cstring>

/** Bit identity, which == is not: it tells -0 from 0 and sees NaNs. */
inline bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}

inline bool sameBits (double a, double b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
