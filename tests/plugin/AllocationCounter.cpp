#include "plugin/AllocationCounter.h"

#include <cstdlib>
#include <dlfcn.h>
#include <new>
#include <pthread.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TOLVANE_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TOLVANE_SANITIZED 1
#endif

#ifdef TOLVANE_SANITIZED
// Declared here: gcc ships the sanitizer runtimes with this entry point but
// not the header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, std::size_t),
                                                          void (*onFree) (const volatile void*));
#endif

namespace
{
thread_local bool armed = false;
thread_local long allocations = 0;
thread_local long frees = 0;
thread_local long blockingLocks = 0;

void countAllocation() noexcept
{
    if (armed)
        ++allocations;
}

void countFree (const volatile void* p) noexcept
{
    if (p != nullptr && armed)
        ++frees;
}
} // namespace

// Everything is counted where memory really comes from: the C allocator. The
// framework's containers (HeapBlock under MidiBuffer, Array, AudioBuffer,
// MemoryBlock) call malloc, realloc and free directly, and operator new ends
// there too, so one count sees both.
#ifdef TOLVANE_SANITIZED
// A sanitizer owns malloc; it calls these hooks for every allocation and
// release, whichever way they were asked for.
namespace
{
void onMalloc (const volatile void*, std::size_t) { countAllocation(); }
void onFree (const volatile void* p) { countFree (p); }
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace
#else
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t n)
{
    countAllocation();
    return __libc_malloc (n);
}

void* calloc (std::size_t count, std::size_t n)
{
    countAllocation();
    return __libc_calloc (count, n);
}

// Growing or shrinking a block may move it: counted as a new allocation, and
// as a release when the old block goes.
void* realloc (void* p, std::size_t n)
{
    countAllocation();
    if (n == 0)
        countFree (p);
    return __libc_realloc (p, n);
}

void* memalign (std::size_t alignment, std::size_t n)
{
    countAllocation();
    return __libc_memalign (alignment, n);
}

void* aligned_alloc (std::size_t alignment, std::size_t n) { return memalign (alignment, n); }

int posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* p = memalign (alignment, n);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free (void* p)
{
    countFree (p);
    __libc_free (p);
}
}
#endif

namespace
{
void* allocate (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t align)
{
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<std::size_t> (align), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();
    return p;
}
} // namespace

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void* operator new (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { try { return allocate (n); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { try { return allocate (n); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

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
