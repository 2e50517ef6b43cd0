#pragma once

// What a test binary ran and skipped, written for the test command's checks.
// Header-only and free of the framework, so that the lilv host's suite (which
// links nothing of the framework) writes the same lists as every other suite.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tolvane::testlog
{
inline std::string binaryName (const char* argv0)
{
    const char* slash = std::strrchr (argv0, '/');
    return slash != nullptr ? slash + 1 : argv0;
}

// A skipped test passes in every report a runner makes of it, so each one is
// named on the way out and, when the test command asks for it, written to its
// list ($TOLVANE_SKIP_LOG), which the command checks against the skips it
// allows. Each test that ran to an end is written to $TOLVANE_RAN_LOG as
// "binary Suite.Name": the sanitizer stage compares its list with the release
// stage's, so that a test cannot fall out of it unnoticed.
inline void writeLogs (const char* argv0)
{
    const auto* unit = ::testing::UnitTest::GetInstance();
    std::FILE* skipLog = nullptr;
    std::FILE* ranLog = nullptr;
    if (const char* path = std::getenv ("TOLVANE_SKIP_LOG"))
        skipLog = std::fopen (path, "a");
    if (const char* path = std::getenv ("TOLVANE_RAN_LOG"))
        ranLog = std::fopen (path, "a");
    const auto binary = binaryName (argv0);

    for (int s = 0; s < unit->total_test_suite_count(); ++s)
    {
        const auto* suite = unit->GetTestSuite (s);
        for (int t = 0; t < suite->total_test_count(); ++t)
        {
            const auto* info = suite->GetTestInfo (t);
            if (! info->should_run())
                continue;
            if (! info->result()->Skipped())
            {
                if (ranLog != nullptr)
                    std::fprintf (ranLog, "%s %s.%s\n", binary.c_str(), suite->name(), info->name());
                continue;
            }
            std::string reason;
            for (int p = 0; p < info->result()->total_part_count(); ++p)
                if (info->result()->GetTestPartResult (p).skipped())
                    reason = info->result()->GetTestPartResult (p).message();
            std::fprintf (stderr, "skipped: %s.%s: %s\n", suite->name(), info->name(), reason.c_str());
            if (skipLog != nullptr)
                std::fprintf (skipLog, "%s.%s\n", suite->name(), info->name());
        }
    }
    if (skipLog != nullptr)
        std::fclose (skipLog);
    if (ranLog != nullptr)
        std::fclose (ranLog);
}

// A filter that matches nothing (a renamed test, a mistyped pattern) would
// otherwise pass without having looked at anything.
inline int finish (int failed, const char* argv0)
{
    writeLogs (argv0);
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0 && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::fprintf (stderr, "no test matches the filter \"%s\"\n", ::testing::GTEST_FLAG (filter).c_str());
        return 1;
    }
    return failed;
}
} // namespace tolvane::testlog
