#pragma once

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <sys/mount.h>
#include <unistd.h>

// A small RAM disk of its own, so a test can fill the disk for real and see
// what a write that fails half-way leaves behind. Mounting needs root (the CI
// runs as root); elsewhere the test is skipped and says why.
struct TinyDisk
{
    explicit TinyDisk (int kilobytes)
    {
        dir = juce::File::createTempFile ("tinydisk");
        if (! dir.createDirectory().wasOk())
            return;
        const auto options = "size=" + juce::String (kilobytes) + "k";
        mounted = ::geteuid() == 0
                  && ::mount ("tmpfs", dir.getFullPathName().toRawUTF8(), "tmpfs", 0, options.toRawUTF8()) == 0;
    }

    ~TinyDisk()
    {
        if (mounted)
            ::umount (dir.getFullPathName().toRawUTF8());
        dir.deleteRecursively();
    }

    juce::File dir;
    bool mounted = false;
};

#define SKIP_WITHOUT_TINY_DISK(disk) \
    if (! (disk).mounted) GTEST_SKIP() << "mounting a small tmpfs needs root"
