#pragma once

#include "engine/platform/CpuFeatures.h"

#include <cstring>

/** Two (or four) doubles side by side in one vector register, for the detector's hot loops. The
    arithmetic is element-wise IEEE (the engine is built without contraction into fused multiply-adds),
    so each element comes out exactly as the scalar code computes it. DoubleQuad is used only inside
    functions compiled for AVX, run after detectorHasAvx says the processor has it. */
using DoublePair = double __attribute__ ((vector_size (16)));
using DoubleQuad = double __attribute__ ((vector_size (32)));

/** A vector read from, or written to, any double's address (no alignment asked): memcpy is the one
    form every compiler turns into an unaligned load or store without undefined behaviour. The vector
    goes by reference: by value, a wide one would cross a function built without AVX. */
template <typename Vector>
[[gnu::always_inline]] inline void loadDoubles (Vector& to, const double* from)
{
    std::memcpy (&to, from, sizeof to);
}

template <typename Vector>
[[gnu::always_inline]] inline void storeDoubles (double* to, const Vector& from)
{
    std::memcpy (to, &from, sizeof from);
}

/** Whether the wide variants may run. */
inline bool detectorHasAvx()
{
    return CpuFeatures::hasAvx();
}

#if defined(__x86_64__) || defined(__i386__)
#define MIRVANE_DETECT_AVX 1
#define MIRVANE_TARGET_AVX __attribute__ ((target ("avx")))
#else
#define MIRVANE_DETECT_AVX 0
#define MIRVANE_TARGET_AVX
#endif
