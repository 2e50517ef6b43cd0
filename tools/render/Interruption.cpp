#include "Interruption.h"

#include <cstring>

namespace tolvane::render
{
namespace
{
WatchedFiles files;
} // namespace

WatchedFiles& watchedFiles() noexcept
{
    return files;
}

int WatchedFiles::add (const char* utf8Path) noexcept
{
    const auto length = std::strlen (utf8Path);
    if (length >= (size_t) maxPathBytes)
        return -1;

    for (int i = 0; i < capacity; ++i)
    {
        auto& e = entries[(size_t) i];
        int expected = empty;
        if (e.state.compare_exchange_strong (expected, claimed, std::memory_order_acquire))
        {
            std::memcpy (e.path, utf8Path, length + 1);
            // Release: the handler sees the whole path once it sees the entry.
            e.state.store (watched, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void WatchedFiles::remove (int index) noexcept
{
    if (index < 0 || index >= capacity)
        return;
    // An entry the handler has taken stays its own: the process ends with it.
    int expected = watched;
    entries[(size_t) index].state.compare_exchange_strong (expected, empty, std::memory_order_release);
}

RemovedOnInterruption::~RemovedOnInterruption()
{
    watchedFiles().remove (index);
}

void RemovedOnInterruption::watch (const juce::File& temporary)
{
    watchedFiles().remove (index);
    index = watchedFiles().add (temporary.getFullPathName().toRawUTF8());
}
} // namespace tolvane::render
