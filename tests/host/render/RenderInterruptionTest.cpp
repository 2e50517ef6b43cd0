#include "RenderFixture.h"

#include "common/Signals.h"
#include "common/WaitFor.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace rendertest;

namespace
{
// The renderer started directly, without a shell between, so that the test
// sees how it ended: by its own exit, or killed by a signal.
pid_t startRenderer (const juce::StringArray& args, const juce::File& log)
{
    std::vector<std::string> words { TOLVANE_RENDER, "--plugin", TOLVANE_BUILT_VST3 };
    for (const auto& a : args)
        words.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn (&pid, TOLVANE_RENDER, &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy (&actions);
    return pid;
}

// Kills and reaps the renderer when a check stops the test early.
struct Child
{
    pid_t pid = -1;
    bool reaped = false;

    ~Child()
    {
        if (pid > 0 && ! reaped)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }
};

std::vector<std::string> hiddenFilesIn (const juce::File& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator (dir.getFullPathName().toStdString(), ec))
        if (const auto name = entry.path().filename().string(); name.rfind (".", 0) == 0)
            names.push_back (name);
    return names;
}
} // namespace

// Ctrl-C or SIGTERM while the processed audio is being written: the renderer
// removes its temporary file, ends with 128 + the signal as its own exit
// status, and the earlier output stays as it was. The renderer is stopped
// once its temporary file exists, so the signal surely comes mid-write.
TEST (RenderInterruption, ASignalWhileWritingLeavesNoTemporaryFileAndSaysWhichSignal)
{
    testsignals::TempFolder tmp;
    const auto in = makeDemo (tmp.dir, "long", "snare", 60);
    const auto out = tmp.dir.getChildFile ("out.wav");
    const auto log = tmp.dir.getChildFile ("log.txt");

    const std::pair<int, int> cases[] = { { SIGINT, 130 }, { SIGTERM, 143 } };
    for (const auto& [sig, expectedStatus] : cases)
    {
        SCOPED_TRACE (sig == SIGINT ? "SIGINT" : "SIGTERM");
        ASSERT_TRUE (out.replaceWithText ("an earlier render"));
        Child child { startRenderer ({ "--in", in.getFullPathName(), "--out", out.getFullPathName(), "--quiet" }, log) };
        const pid_t pid = child.pid;
        ASSERT_GT (pid, 0);

        int status = 0;
        bool exited = false;
        const bool writing = testsignals::waitFor ([&]
        {
            exited = exited || waitpid (pid, &status, WNOHANG) == pid;
            return exited || ! hiddenFilesIn (tmp.dir).empty();
        }, 120000);
        child.reaped = exited;
        ASSERT_TRUE (writing && ! exited) << "the renderer ended before it wrote anything:\n" << log.loadFileAsString();

        ASSERT_EQ (kill (pid, SIGSTOP), 0);
        ASSERT_EQ (waitpid (pid, &status, WUNTRACED), pid);
        ASSERT_TRUE (WIFSTOPPED (status));
        ASSERT_FALSE (hiddenFilesIn (tmp.dir).empty()) << "the output was complete before the renderer stopped";

        kill (pid, sig);
        kill (pid, SIGCONT);
        ASSERT_EQ (waitpid (pid, &status, 0), pid);
        child.reaped = true;

        EXPECT_TRUE (WIFEXITED (status)) << "killed by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
        EXPECT_EQ (WIFEXITED (status) ? WEXITSTATUS (status) : -1, expectedStatus);
        EXPECT_EQ (hiddenFilesIn (tmp.dir), std::vector<std::string>());
        EXPECT_EQ (out.loadFileAsString(), "an earlier render");
    }
}
