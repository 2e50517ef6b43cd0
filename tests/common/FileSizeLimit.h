#pragma once

#include <cstdint>

// A limit on the size of any file this process writes, for as long as it
// lives: a write that would cross it fails part of the way through, as on a
// disk that fills up, and needs no privilege (unlike mounting a small disk).
// POSIX systems have such a limit (FileSizeLimitPosix.cpp); Windows has none,
// and there `active` stays false (FileSizeLimitWindows.cpp).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (std::uint64_t bytes);
    ~FileSizeLimit();

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool active = false;

private:
    // The limit and the signal handler as they were, to put back.
    std::uint64_t previousSoft = 0;
    void (*previousHandler) (int) = nullptr;
};
