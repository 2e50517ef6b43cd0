#pragma once

#include <atomic>

// Counts heap allocations and frees made by the current thread while a
// scope is armed; the global operator new and delete are replaced in this
// test executable to feed it.
namespace alloccount
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
};

class Scope
{
public:
    Scope();
    ~Scope();
    Counts counts() const;
};
} // namespace alloccount
