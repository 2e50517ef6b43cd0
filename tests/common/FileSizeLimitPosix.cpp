#include "common/FileSizeLimit.h"

#include <csignal>
#include <sys/resource.h>

// The signal the kernel sends with the failed write is ignored meanwhile, so
// the write returns an error instead of ending the process.
FileSizeLimit::FileSizeLimit (std::uint64_t bytes)
{
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    previousSoft = (std::uint64_t) limit.rlim_cur;
    limit.rlim_cur = (rlim_t) bytes;
    active = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    ::getrlimit (RLIMIT_FSIZE, &limit);
    limit.rlim_cur = (rlim_t) previousSoft;
    ::setrlimit (RLIMIT_FSIZE, &limit);
    std::signal (SIGXFSZ, previousHandler);
}
