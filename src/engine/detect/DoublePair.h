#pragma once

/** Two (or four) doubles side by side in one vector register, for the detector's hot loops. The
    arithmetic is element-wise IEEE (the engine is built without contraction into fused multiply-adds),
    so each element comes out exactly as the scalar code computes it. DoubleQuad is used only inside
    functions compiled for AVX, run after detectorHasAvx says the processor has it. */
using DoublePair = double __attribute__ ((vector_size (16)));
using DoubleQuad = double __attribute__ ((vector_size (32)));

/** The same vectors read from and written to any double's address (no alignment asked). */
template <typename Vector>
struct UnalignedDoubles;
template <>
struct UnalignedDoubles<DoublePair>
{
    using type = double __attribute__ ((vector_size (16), aligned (8), may_alias));
};
template <>
struct UnalignedDoubles<DoubleQuad>
{
    using type = double __attribute__ ((vector_size (32), aligned (8), may_alias));
};
template <typename Vector>
using Unaligned = typename UnalignedDoubles<Vector>::type;

/** Whether the wide variants may run (checked once when the library loads). */
bool detectorHasAvx();

#if defined(__x86_64__) || defined(__i386__)
#define MIRVANE_DETECT_AVX 1
#define MIRVANE_TARGET_AVX __attribute__ ((target ("avx")))
#else
#define MIRVANE_DETECT_AVX 0
#define MIRVANE_TARGET_AVX
#endif
