#include "AllocationGuard.h"

#include <cstdlib>
#include <new>

// Under a sanitizer with its own allocator (ASan, TSan, MSan), replacing malloc would go around it:
// heap errors would go unseen, and TSan fails outright. There the sanitizer tells us of every
// allocation through its hooks instead. Elsewhere (GCC, UBSan alone) the functions are replaced.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MIRVANE_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MIRVANE_ALLOCATION_HOOKS 1
#endif

#if MIRVANE_ALLOCATION_HOOKS
#include <sanitizer/allocator_interface.h>
#else
// glibc's own entry points: the replacements below count, then forward to these.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);
extern "C" void __libc_free (void*);
#endif

namespace
{
// Plain thread_local PODs: no constructor runs, so they are safe to touch from inside malloc.
thread_local bool armed = false;
thread_local std::size_t allocations = 0;

inline void noteAllocation() noexcept
{
    if (armed)
        ++allocations;
}

#if MIRVANE_ALLOCATION_HOOKS
void onMalloc (const volatile void*, std::size_t)
{
    noteAllocation();
}

void onFree (const volatile void*) {}

// Installed before main, once per executable (the guard is compiled into each test executable).
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
#else
void* allocateOrThrow (std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    void* p = nullptr;
    const auto align = static_cast<std::size_t> (alignment);
    if (posix_memalign (&p, align < sizeof (void*) ? sizeof (void*) : align, size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
#endif
} // namespace

AllocationGuard::AllocationGuard()
    : startCount (allocations)
    , wasArmed (armed)
{
#if MIRVANE_ALLOCATION_HOOKS
    if (hooksInstalled == 0)
        std::abort(); // no count would prove nothing: the sanitizer refused the hooks
#endif
    armed = true;
}

AllocationGuard::~AllocationGuard()
{
    armed = wasArmed;
}

std::size_t AllocationGuard::count() const
{
    return allocations - startCount;
}

#if !MIRVANE_ALLOCATION_HOOKS
extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}

void* operator new (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new[] (std::size_t size)
{
    return allocateOrThrow (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a);
}

void operator delete (void* p) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    __libc_free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    __libc_free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
#endif
