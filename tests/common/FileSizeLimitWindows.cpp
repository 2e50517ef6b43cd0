#include "common/FileSizeLimit.h"

// Windows limits no process's file sizes: the tests that need a full disk
// are left out of the Windows run (tests/windows/WindowsTests.cmake).
FileSizeLimit::FileSizeLimit (std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;
