#pragma once

#include <cstring>

/** Two doubles side by side in one vector register, for the detector's hot loops. The arithmetic is
    element-wise IEEE (the engine is built without contraction into fused multiply-adds), so each
    element comes out exactly as the scalar code computes it. */
using DoublePair = double __attribute__ ((vector_size (16)));

inline DoublePair loadPair (const double* p)
{
    DoublePair v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline void storePair (double* p, DoublePair v)
{
    std::memcpy (p, &v, sizeof v);
}
