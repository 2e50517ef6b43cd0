#pragma once

#include <csignal>
#include <sys/resource.h>

// A limit on the size of any file this process writes, for as long as it
// lives: a write that would cross it fails part of the way through, as on a
// disk that fills up, and needs no privilege (unlike mounting a small disk).
// The signal the kernel sends with the failed write is ignored meanwhile, so
// the write returns an error instead of ending the process.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        limited.rlim_cur = bytes;
        active = ::setrlimit (RLIMIT_FSIZE, &limited) == 0;
    }

    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

    bool active = false;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
};
