#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// A skipped test passes in every report a runner makes of it, so each one is
// named on the way out and, when the test command asks for it, written to its
// list, which the command checks against the skips it allows.
void reportSkips()
{
    const auto* unit = ::testing::UnitTest::GetInstance();
    std::FILE* log = nullptr;
    if (const char* path = std::getenv ("TOLVANE_SKIP_LOG"))
        log = std::fopen (path, "a");

    for (int s = 0; s < unit->total_test_suite_count(); ++s)
    {
        const auto* suite = unit->GetTestSuite (s);
        for (int t = 0; t < suite->total_test_count(); ++t)
        {
            const auto* info = suite->GetTestInfo (t);
            if (! info->should_run() || ! info->result()->Skipped())
                continue;
            std::string reason;
            for (int p = 0; p < info->result()->total_part_count(); ++p)
                if (info->result()->GetTestPartResult (p).skipped())
                    reason = info->result()->GetTestPartResult (p).message();
            std::fprintf (stderr, "skipped: %s.%s: %s\n", suite->name(), info->name(), reason.c_str());
            if (log != nullptr)
                std::fprintf (log, "%s.%s\n", suite->name(), info->name());
        }
    }
    if (log != nullptr)
        std::fclose (log);
}
} // namespace

// Every suite runs with the framework initialised, as inside a host: the
// processor's timer and asynchronous updates need a message manager.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);

    const int failed = RUN_ALL_TESTS();
    reportSkips();

    // A filter that matches nothing (a renamed test, a mistyped pattern) would
    // otherwise pass without having looked at anything.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() == 0 && ! ::testing::GTEST_FLAG (list_tests))
    {
        std::fprintf (stderr, "no test matches the filter \"%s\"\n", ::testing::GTEST_FLAG (filter).c_str());
        return 1;
    }
    return failed;
}
