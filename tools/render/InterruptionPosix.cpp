#include "Interruption.h"

#include <csignal>
#include <unistd.h>

namespace tolvane::render
{
namespace
{
// Runs on whichever thread the signal reaches: only async-signal-safe calls.
void endOnSignal (int signal)
{
    watchedFiles().removeAll ([] (const char* path) { ::unlink (path); });
    ::_exit (signal == SIGINT ? exitInterrupted : exitTerminated);
}
} // namespace

void endRunOnInterruption()
{
    struct sigaction action {};
    action.sa_handler = endOnSignal;
    // A second Ctrl-C waits until the first has tidied up.
    sigemptyset (&action.sa_mask);
    sigaddset (&action.sa_mask, SIGINT);
    sigaddset (&action.sa_mask, SIGTERM);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}
} // namespace tolvane::render
