/*
 * Implements the file system calls behind writeSafely with POSIX functions, turning errno into the
 * reason its error message shows.
 */
#include "SafeFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tolvane::render
{
namespace
{
bool fsyncPath (const juce::File& f, int& failure)
{
    // Read-only, since a folder cannot be opened for writing and this helper serves both.
    const int fd = ::open (f.getFullPathName().toRawUTF8(), O_RDONLY);
    if (fd < 0)
    {
        failure = errno;
        return false;
    }
    const bool ok = ::fsync (fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    // Saved before close(), which may change errno; it counts only when the result is false.
    failure = errno;
    ::close (fd);
    return ok;
}
} // namespace

bool mayCreateFilesIn (const juce::File& folder)
{
    // Making an entry in a folder takes search permission as well as write permission.
    return ::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) == 0;
}

bool syncToDisk (const juce::File& file, juce::String& why)
{
    int failure = 0;
    if (fsyncPath (file, failure))
        return true;
    why = std::strerror (failure);
    return false;
}

void syncFolderToDisk (const juce::File& folder)
{
    int failure = 0;
    // The result is dropped: the new file is already in place.
    fsyncPath (folder, failure);
}

bool replaceFile (const juce::File& from, const juce::File& to, juce::String& why)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    why = std::strerror (errno);
    return false;
}
} // namespace tolvane::render
