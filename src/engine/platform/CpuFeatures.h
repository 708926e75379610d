#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

/** What the processor offers the engine's fast paths, and the floating-point mode they run in: the one
    place for both, on x86 and ARM. */
namespace CpuFeatures
{
/** The processor runs AVX and the system saves its registers. Asked once, when the library loads, so
    any thread may call it without a lock. Always false off x86. */
bool hasAvx() noexcept;

/** Flushes subnormal floats to zero on this thread while alive, and restores the mode afterwards:
    quiet tails and windows that mix digital silence with a loud onset would otherwise make subnormal
    products, which stall the sums. x86 (SSE): flush-to-zero and denormals-are-zero; ARM: flush-to-zero;
    elsewhere nothing. */
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if defined(__SSE2__) || defined(_M_X64)
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040u); // bit 15 flush-to-zero, bit 6 denormals-are-zero
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr" : "=r"(saved));
        asm volatile("msr fpcr, %0" : : "r"(saved | (1ull << 24))); // FZ
#elif defined(__arm__) && defined(__ARM_FP)
        asm volatile("vmrs %0, fpscr" : "=r"(saved));
        asm volatile("vmsr fpscr, %0" : : "r"(saved | (1u << 24))); // FZ
#endif
    }

    ~ScopedFlushDenormals()
    {
#if defined(__SSE2__) || defined(_M_X64)
        _mm_setcsr (saved);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" : : "r"(saved));
#elif defined(__arm__) && defined(__ARM_FP)
        asm volatile("vmsr fpscr, %0" : : "r"(saved));
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
#if defined(__aarch64__)
    unsigned long long saved = 0;
#else
    unsigned int saved = 0;
#endif
};
} // namespace CpuFeatures
