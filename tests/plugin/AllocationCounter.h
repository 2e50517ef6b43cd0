#pragma once

#include <atomic>

// Counts heap allocations, frees and blocking lock and wait calls made by the
// current thread while a scope is armed. The C allocator (malloc, calloc,
// realloc, reallocarray, the aligned forms and free; in sanitizer builds the
// sanitizer's allocator hooks), which operator new and the framework's
// containers both end in, and the pthread, semaphore and futex waits are
// replaced in the executable that links this file. A plug-in bundle loaded
// into that executable calls the same replacements, so a host test counts the
// bundle's own code as well.
namespace alloccount
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
    // Calls that may wait for another thread: mutex locks (plain, timed,
    // clocked), condition waits, read and write locks, semaphore waits, spin
    // locks and futex waits. A try-lock never waits and is not counted.
    long blockingLocks = 0;
};

class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;
};

// Null when every replacement is in place; otherwise what is missing (a
// sanitizer that refused the allocator hooks, a real function the dynamic
// linker could not find), so that an instrument that cannot see cannot pass.
const char* installProblem();
} // namespace alloccount
