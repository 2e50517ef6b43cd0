#pragma once

#include <atomic>

// Counts heap allocations, frees and blocking lock calls made by the current
// thread while a scope is armed. The C allocator (malloc, calloc, realloc,
// the aligned forms and free; in sanitizer builds the sanitizer's allocator
// hooks), which operator new and the framework's containers both end in, and
// the pthread mutex and condition calls are replaced in this test executable
// to feed it.
namespace alloccount
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
    long blockingLocks = 0; // pthread mutex locks and condition waits
};

class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;

    // Whether blocking lock calls are counted in this build.
    static bool countsLocks();
};
} // namespace alloccount
