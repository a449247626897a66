/*
 * Replaces the C library's allocation functions, the C++ global new and delete operators and
 * pthread_mutex_lock for the whole test program. Each call adds to one of three shared counters,
 * but only while the calling thread is inside a ScopedProcessing. Each replacement forwards to
 * glibc's __libc_ entry points, or to the next pthread_mutex_lock, so the work done is otherwise
 * unchanged. The per-thread flag limits counting to the marked thread. Tests read the atomic
 * counters through counts() and zero them with resetCounts() before the counted work starts.
 */
#include "AudioThreadGuard.h"

#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

extern "C"
{
// These are glibc's internal allocator entry points. The replacements call them instead of malloc
// and its relatives, which would recurse back into the replacements.
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
}

namespace
{
// The flag is per thread, so work on the automation or test threads is never counted.
thread_local bool processing = false;
std::atomic<long> allocations { 0 };
std::atomic<long> frees { 0 };
std::atomic<long> locks { 0 };

void countAllocation() noexcept
{
    if (processing)
        allocations.fetch_add (1, std::memory_order_relaxed);
}

void countFree (void* pointer) noexcept
{
    // Freeing null does nothing in the C library, so it is not counted as a free.
    if (processing && pointer != nullptr)
        frees.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

namespace audiothread
{
ScopedProcessing::ScopedProcessing() noexcept { processing = true; }
// Scopes do not nest: this destructor clears the flag outright, so an inner scope ending also
// stops counting for an outer one.
ScopedProcessing::~ScopedProcessing() { processing = false; }

Counts counts() noexcept
{
    return { allocations.load(), frees.load(), locks.load() };
}

void resetCounts() noexcept
{
    allocations = 0;
    frees = 0;
    locks = 0;
}
} // namespace audiothread

// The C library's allocator, counted.
extern "C"
{
void* malloc (size_t size)
{
    countAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, size_t size)
{
    countAllocation();
    return __libc_realloc (pointer, size);
}

void free (void* pointer)
{
    countFree (pointer);
    __libc_free (pointer);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    countAllocation();
    *result = __libc_memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void* aligned_alloc (size_t alignment, size_t size)
{
    countAllocation();
    return __libc_memalign (alignment, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // This is looked up once, on the first call, as the next pthread_mutex_lock after this one in
    // symbol search order. The real locking therefore still happens in the thread library.
    static const auto real = (Lock) dlsym (RTLD_NEXT, "pthread_mutex_lock");
    if (processing)
        locks.fetch_add (1, std::memory_order_relaxed);
    return real (mutex);
}
}

// The C++ runtime's allocator, counted.
void* operator new (size_t size)
{
    countAllocation();
    // A zero-byte request becomes one byte, so new returns a distinct non-null pointer as the C++
    // standard requires.
    if (void* pointer = __libc_malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[] (size_t size)
{
    return operator new (size);
}

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    countAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    return operator new (size, std::nothrow);
}

void operator delete (void* pointer) noexcept
{
    countFree (pointer);
    __libc_free (pointer);
}

// Each sized, array and aligned delete forwards to the plain one, so each release is counted once
// and reaches __libc_free.
void operator delete[] (void* pointer) noexcept { operator delete (pointer); }
void operator delete (void* pointer, size_t) noexcept { operator delete (pointer); }
void operator delete[] (void* pointer, size_t) noexcept { operator delete (pointer); }

void* operator new (size_t size, std::align_val_t alignment)
{
    countAllocation();
    if (void* pointer = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* operator new[] (size_t size, std::align_val_t alignment)
{
    return operator new (size, alignment);
}

void operator delete (void* pointer, std::align_val_t) noexcept { operator delete (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { operator delete (pointer); }
void operator delete (void* pointer, size_t, std::align_val_t) noexcept { operator delete (pointer); }
void operator delete[] (void* pointer, size_t, std::align_val_t) noexcept { operator delete (pointer); }
