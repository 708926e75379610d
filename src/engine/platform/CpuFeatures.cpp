/*
 * Asks the processor for AVX once, during static initialisation, and every call returns that
 * stored answer.
 */
#include "engine/platform/CpuFeatures.h"

namespace
{
bool askForAvx() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init(); // this may run before main
    return __builtin_cpu_supports ("avx") != 0;
#else
    return false;
#endif
}

const bool avxAtLoad = askForAvx();
} // namespace

bool CpuFeatures::hasAvx() noexcept
{
    return avxAtLoad;
}
