#include "plugin/AllocationCounter.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

namespace
{
thread_local bool armed = false;
thread_local long allocations = 0;
thread_local long frees = 0;
thread_local long blockingLocks = 0;

void* allocate (std::size_t size)
{
    if (armed)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    if (armed)
        ++allocations;
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<std::size_t> (align), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    if (p != nullptr && armed)
        ++frees;
    std::free (p);
}
} // namespace

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void* operator new (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { try { return allocate (n); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { try { return allocate (n); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TOLVANE_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TOLVANE_SANITIZED 1
#endif

#ifndef TOLVANE_SANITIZED
// Blocking lock calls, forwarded to the real ones. A try-lock never waits and
// is not counted. (Sanitizer builds intercept these calls themselves.)
extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    using Fn = int (*) (pthread_mutex_t*);
    static const auto real = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
    if (armed)
        ++blockingLocks;
    return real (m);
}

extern "C" int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
{
    using Fn = int (*) (pthread_cond_t*, pthread_mutex_t*);
    static const auto real = reinterpret_cast<Fn> (dlvsym (RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
    if (armed)
        ++blockingLocks;
    return real (c, m);
}
#endif

namespace alloccount
{
Scope::Scope()
{
    allocations = frees = blockingLocks = 0;
    armed = true;
}

Scope::~Scope() { armed = false; }

Counts Scope::counts() const { return { allocations, frees, blockingLocks }; }
} // namespace alloccount

bool alloccount::Scope::countsLocks()
{
#ifdef TOLVANE_SANITIZED
    return false;
#else
    return true;
#endif
}
