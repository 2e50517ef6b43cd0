#include "plugin/AllocationCounter.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <linux/futex.h>
#include <new>
#include <pthread.h>
#include <semaphore.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define TOLVANE_SANITIZED 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define TOLVANE_SANITIZED 1
#endif

#if defined(__SANITIZE_THREAD__)
 #define TOLVANE_THREAD_SANITIZED 1
#endif
#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define TOLVANE_THREAD_SANITIZED 1
 #endif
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

[[maybe_unused]] void countLock() noexcept
{
    if (armed)
        ++blockingLocks;
}
} // namespace

// Everything is counted where memory really comes from: the C allocator. The
// framework's containers (HeapBlock under MidiBuffer, Array, AudioBuffer,
// MemoryBlock) call malloc, realloc and free directly, and operator new ends
// there too, so one count sees both.
#ifdef TOLVANE_SANITIZED
// A sanitizer owns malloc; it calls these hooks for every allocation and
// release, whichever way they were asked for. It has room for a few hooks
// only, and says so by returning 0.
namespace
{
void onMalloc (const volatile void*, std::size_t) { countAllocation(); }
void onFree (const volatile void* p) { countFree (p); }
const int allocatorHooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace
#else
namespace
{
const int allocatorHooksInstalled = 1;
} // namespace

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void* __libc_valloc (std::size_t);
void* __libc_pvalloc (std::size_t);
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

// Growing or shrinking a block may move it: a new block is asked for and the
// old one given back, as the sanitizers' allocators really do it. A null block
// is only an allocation, a size of zero only a release.
void* realloc (void* p, std::size_t n)
{
    if (p == nullptr || n != 0)
        countAllocation();
    countFree (p);
    return __libc_realloc (p, n);
}

void* reallocarray (void* p, std::size_t count, std::size_t n)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow (count, n, &bytes))
    {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc (p, bytes);
}

void* memalign (std::size_t alignment, std::size_t n)
{
    countAllocation();
    return __libc_memalign (alignment, n);
}

void* aligned_alloc (std::size_t alignment, std::size_t n) { return memalign (alignment, n); }

void* valloc (std::size_t n)
{
    countAllocation();
    return __libc_valloc (n);
}

void* pvalloc (std::size_t n)
{
    countAllocation();
    return __libc_pvalloc (n);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    void* p = memalign (alignment, n);
    if (p == nullptr)
        return ENOMEM;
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

void* allocateAlignedOrNull (std::size_t size, std::align_val_t align) noexcept
{
    void* p = nullptr;
    return posix_memalign (&p, static_cast<std::size_t> (align), size == 0 ? 1 : size) == 0 ? p : nullptr;
}
} // namespace

void* operator new (std::size_t n) { return allocate (n); }
void* operator new[] (std::size_t n) { return allocate (n); }
void* operator new (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocateAligned (n, a); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return std::malloc (n == 0 ? 1 : n); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return std::malloc (n == 0 ? 1 : n); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (n, a); }
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAlignedOrNull (n, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

// Calls that may wait, each forwarded to the next definition the dynamic
// linker knows: the C library's, or a sanitizer's own wrapper around it, which
// then still sees every lock. The real functions are looked up on first use
// without a guard variable (a contended guard would itself wait on a futex).
namespace
{
template <typename Fn>
struct Real
{
    const char* name;
    const char* version; // for the functions the C library keeps two versions of
    std::atomic<Fn> fn { nullptr };

    Fn get() noexcept
    {
        Fn f = fn.load (std::memory_order_acquire);
        if (f == nullptr)
        {
            void* p = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);
            f = reinterpret_cast<Fn> (p);
            fn.store (f, std::memory_order_release);
        }
        if (f == nullptr)
            __builtin_trap(); // installProblem() names it; there is nothing to forward to
        return f;
    }

    bool found() noexcept
    {
        if (fn.load (std::memory_order_acquire) != nullptr)
            return true;
        void* p = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : dlsym (RTLD_NEXT, name);
        fn.store (reinterpret_cast<Fn> (p), std::memory_order_release);
        return p != nullptr;
    }
};

using Timeout = const struct timespec*;
Real<int (*) (pthread_mutex_t*)> realMutexLock { "pthread_mutex_lock", nullptr };
Real<int (*) (pthread_mutex_t*, Timeout)> realMutexTimedLock { "pthread_mutex_timedlock", nullptr };
Real<int (*) (pthread_mutex_t*, clockid_t, Timeout)> realMutexClockLock { "pthread_mutex_clocklock", nullptr };
Real<int (*) (pthread_cond_t*, pthread_mutex_t*)> realCondWait { "pthread_cond_wait", "GLIBC_2.3.2" };
Real<int (*) (pthread_cond_t*, pthread_mutex_t*, Timeout)> realCondTimedWait { "pthread_cond_timedwait", "GLIBC_2.3.2" };
Real<int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, Timeout)> realCondClockWait { "pthread_cond_clockwait", nullptr };
Real<int (*) (pthread_rwlock_t*)> realReadLock { "pthread_rwlock_rdlock", nullptr };
Real<int (*) (pthread_rwlock_t*)> realWriteLock { "pthread_rwlock_wrlock", nullptr };
Real<int (*) (pthread_rwlock_t*, Timeout)> realTimedReadLock { "pthread_rwlock_timedrdlock", nullptr };
Real<int (*) (pthread_rwlock_t*, Timeout)> realTimedWriteLock { "pthread_rwlock_timedwrlock", nullptr };
Real<int (*) (pthread_rwlock_t*, clockid_t, Timeout)> realClockReadLock { "pthread_rwlock_clockrdlock", nullptr };
Real<int (*) (pthread_rwlock_t*, clockid_t, Timeout)> realClockWriteLock { "pthread_rwlock_clockwrlock", nullptr };
Real<int (*) (pthread_spinlock_t*)> realSpinLock { "pthread_spin_lock", nullptr };
Real<int (*) (sem_t*)> realSemWait { "sem_wait", nullptr };
Real<int (*) (sem_t*, Timeout)> realSemTimedWait { "sem_timedwait", nullptr };
Real<int (*) (sem_t*, clockid_t, Timeout)> realSemClockWait { "sem_clockwait", nullptr };
Real<long (*) (long, ...)> realSyscall { "syscall", nullptr };

#ifdef TOLVANE_THREAD_SANITIZED
// ThreadSanitizer runs the allocator hooks for every allocation except the
// aligned ones (its frees of those do run them): these are counted on their
// way in, then handed to its own versions.
Real<void* (*) (std::size_t, std::size_t)> realAlignedAlloc { "aligned_alloc", nullptr };
Real<void* (*) (std::size_t, std::size_t)> realMemalign { "memalign", nullptr };
Real<int (*) (void**, std::size_t, std::size_t)> realPosixMemalign { "posix_memalign", nullptr };
Real<void* (*) (std::size_t)> realValloc { "valloc", nullptr };
Real<void* (*) (std::size_t)> realPvalloc { "pvalloc", nullptr };
#endif

// The futex operations that put the caller to sleep (std::atomic::wait, the
// guard of a function's static variable and hand-made locks call them through
// syscall()). The C library's own locks use the system call directly and are
// counted at their pthread or sem_ entry points above.
[[maybe_unused]] bool isFutexWait (long op) noexcept
{
    switch (op & FUTEX_CMD_MASK)
    {
        case FUTEX_WAIT:
        case FUTEX_WAIT_BITSET:
        case FUTEX_LOCK_PI:
        case FUTEX_WAIT_REQUEUE_PI:
#ifdef FUTEX_LOCK_PI2
        case FUTEX_LOCK_PI2:
#endif
            return true;
        default:
            return false;
    }
}
} // namespace

extern "C"
{
// Not under ThreadSanitizer: there the framework's message-thread lock
// hand-over, passed through these forwarders to the sanitizer's interceptors,
// was reported as a double lock of a mutex. That build runs no real-time gate;
// the release and AddressSanitizer builds count every lock and wait.
#ifndef TOLVANE_THREAD_SANITIZED
int pthread_mutex_lock (pthread_mutex_t* m)
{
    countLock();
    return realMutexLock.get() (m);
}

int pthread_mutex_timedlock (pthread_mutex_t* m, Timeout t)
{
    countLock();
    return realMutexTimedLock.get() (m, t);
}

int pthread_mutex_clocklock (pthread_mutex_t* m, clockid_t c, Timeout t)
{
    countLock();
    return realMutexClockLock.get() (m, c, t);
}

int pthread_cond_wait (pthread_cond_t* cv, pthread_mutex_t* m)
{
    countLock();
    return realCondWait.get() (cv, m);
}

int pthread_cond_timedwait (pthread_cond_t* cv, pthread_mutex_t* m, Timeout t)
{
    countLock();
    return realCondTimedWait.get() (cv, m, t);
}

int pthread_cond_clockwait (pthread_cond_t* cv, pthread_mutex_t* m, clockid_t c, Timeout t)
{
    countLock();
    return realCondClockWait.get() (cv, m, c, t);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* l)
{
    countLock();
    return realReadLock.get() (l);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* l)
{
    countLock();
    return realWriteLock.get() (l);
}

int pthread_rwlock_timedrdlock (pthread_rwlock_t* l, Timeout t)
{
    countLock();
    return realTimedReadLock.get() (l, t);
}

int pthread_rwlock_timedwrlock (pthread_rwlock_t* l, Timeout t)
{
    countLock();
    return realTimedWriteLock.get() (l, t);
}

int pthread_rwlock_clockrdlock (pthread_rwlock_t* l, clockid_t c, Timeout t)
{
    countLock();
    return realClockReadLock.get() (l, c, t);
}

int pthread_rwlock_clockwrlock (pthread_rwlock_t* l, clockid_t c, Timeout t)
{
    countLock();
    return realClockWriteLock.get() (l, c, t);
}

int pthread_spin_lock (pthread_spinlock_t* l)
{
    countLock();
    return realSpinLock.get() (l);
}

int sem_wait (sem_t* s)
{
    countLock();
    return realSemWait.get() (s);
}

int sem_timedwait (sem_t* s, Timeout t)
{
    countLock();
    return realSemTimedWait.get() (s, t);
}

int sem_clockwait (sem_t* s, clockid_t c, Timeout t)
{
    countLock();
    return realSemClockWait.get() (s, c, t);
}
#endif

#ifdef TOLVANE_THREAD_SANITIZED
void* aligned_alloc (std::size_t alignment, std::size_t n)
{
    countAllocation();
    return realAlignedAlloc.get() (alignment, n);
}

void* memalign (std::size_t alignment, std::size_t n)
{
    countAllocation();
    return realMemalign.get() (alignment, n);
}

int posix_memalign (void** out, std::size_t alignment, std::size_t n)
{
    countAllocation();
    return realPosixMemalign.get() (out, alignment, n);
}

void* valloc (std::size_t n)
{
    countAllocation();
    return realValloc.get() (n);
}

void* pvalloc (std::size_t n)
{
    countAllocation();
    return realPvalloc.get() (n);
}
#endif

#ifndef TOLVANE_THREAD_SANITIZED
// A system call takes at most six arguments; like the C library's own
// syscall(), all six are passed on whatever the call uses.
long syscall (long number, ...)
{
    va_list args;
    va_start (args, number);
    long a[6];
    for (auto& v : a)
        v = va_arg (args, long);
    va_end (args);
    if (number == SYS_futex && isFutexWait (a[1]))
        countLock();
    return realSyscall.get() (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}
#endif
}

namespace alloccount
{
Scope::Scope()
{
    allocations = frees = blockingLocks = 0;
    armed = true;
}

Scope::~Scope() { armed = false; }

Counts Scope::counts() const { return { allocations, frees, blockingLocks }; }

const char* installProblem()
{
    if (allocatorHooksInstalled == 0)
        return "the sanitizer refused the allocator hooks";
    const char* missing = nullptr;
    const auto check = [&missing] (auto& real)
    {
        if (missing == nullptr && ! real.found())
            missing = real.name;
    };
    check (realMutexLock);
    check (realMutexTimedLock);
    check (realMutexClockLock);
    check (realCondWait);
    check (realCondTimedWait);
    check (realCondClockWait);
    check (realReadLock);
    check (realWriteLock);
    check (realTimedReadLock);
    check (realTimedWriteLock);
    check (realClockReadLock);
    check (realClockWriteLock);
    check (realSpinLock);
    check (realSemWait);
    check (realSemTimedWait);
    check (realSemClockWait);
    check (realSyscall);
#ifdef TOLVANE_THREAD_SANITIZED
    check (realAlignedAlloc);
    check (realMemalign);
    check (realPosixMemalign);
    check (realValloc);
    check (realPvalloc);
#endif
    return missing;
}
} // namespace alloccount

namespace
{
// Every real function is looked up when the program starts: a lookup
// allocates, and must not do so inside a counted call.
[[maybe_unused]] const char* const problemAtStart = alloccount::installProblem();
} // namespace
