#include "SafeFileSystem.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

// Paths go through the wide-character calls: a user's folder may well be
// C:\Users\José\Música.
namespace tolvane::render
{
namespace
{
juce::String lastError()
{
    wchar_t text[512] {};
    const auto code = GetLastError();
    if (FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                        (DWORD) std::size (text), nullptr) == 0)
        return "error " + juce::String ((int) code);
    return juce::String (text).trim();
}
} // namespace

bool mayCreateFilesIn (const juce::File& folder)
{
    // Windows keeps no write bit on folders (their read-only flag means
    // something else): a file made and removed answers the question.
    const auto probe = folder.getNonexistentChildFile (".tolvane-write-probe", ".tmp", false);
    HANDLE h = CreateFileW (probe.getFullPathName().toWideCharPointer(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle (h);
    return true;
}

bool syncToDisk (const juce::File& file, juce::String& why)
{
    HANDLE h = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
    {
        why = lastError();
        return false;
    }
    const bool ok = FlushFileBuffers (h) != 0;
    if (! ok)
        why = lastError();
    CloseHandle (h);
    return ok;
}

void syncFolderToDisk (const juce::File&)
{
    // NTFS journals the rename itself; a folder cannot be flushed on Windows.
}

bool replaceFile (const juce::File& from, const juce::File& to, juce::String& why)
{
    // Unlike rename() on Windows, this replaces a file that is already there.
    if (MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    why = lastError();
    return false;
}
} // namespace tolvane::render
