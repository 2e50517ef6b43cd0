#include "plugin/SlotFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Named pipes and character devices are POSIX files; Windows has neither in
// its file system.
TEST (Slots, APathThatIsNotARegularFileFailsAtOnce)
{
    // Opening a named pipe blocks until something writes to it: a loader thread
    // stuck there would hold the plug-in's destruction, and the host, for good.
    // The load must end with its error on its own; should it not, the test
    // fails at the deadline and opens the pipe's other end, so that the stuck
    // loader is let go and the test ends instead of hanging.
    testsignals::TempFolder tmp;
    const auto fifo = tmp.dir.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    auto settleOrReleasePipe = [&fifo] (TolvaneTriggerProcessor& p)
    {
        if (settleLoads (p))
            return true;
        const int fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
        return false;
    };

    struct Case
    {
        const char* what;
        juce::String path;
    };
    const Case cases[] = { { "named pipe", fifo.getFullPathName() }, { "character device", "/dev/zero" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.proc->loadSample (2, juce::File (c.path));
        EXPECT_TRUE (settleOrReleasePipe (*h.proc));
        EXPECT_EQ (h.proc->getSlotInfo (2).error, "No existe el archivo");
        EXPECT_FALSE (h.proc->getSlotInfo (2).loaded);

        // The same path named by a project: its load fails the same way.
        juce::MemoryBlock state;
        h.proc->getStateInformation (state);
        ProcessorHarness reopened;
        reopened.proc->prepareToPlay (48000.0, 512);
        reopened.proc->setStateInformation (state.getData(), (int) state.getSize());
        reopened.proc->handleUpdateNowIfNeeded();
        EXPECT_TRUE (settleOrReleasePipe (*reopened.proc));
        EXPECT_EQ (reopened.proc->getSlotInfo (2).error, "No existe el archivo");
    }
}
