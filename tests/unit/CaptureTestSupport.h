#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "capture/CaptureStore.h"

// A folder of its own for every test that writes files; removed afterwards.
struct TempFolder
{
    TempFolder()
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("tolvane-capture-test", "", false);
        dir.createDirectory();
    }
    ~TempFolder() { dir.deleteRecursively(); }

    juce::File dir;
};

// A fixed moment, so that file names are known in advance.
inline juce::Time fixedExportTime()
{
    return juce::Time (2024, 2, 15, 13, 45, 30, 0, true);   // 15 March 2024, 13:45:30 local
}
inline const char* fixedExportStamp() { return "20240315-134530"; }
