/*
 * Runs the registered tests and passes their result through finish to become the exit status.
 */
#include "common/TestRunLog.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const int failed = RUN_ALL_TESTS();
    return tolvane::testlog::finish (failed, argv[0]);
}
