#pragma once

#include <juce_core/juce_core.h>

// What writing a file safely asks of the operating system, one file per
// system (SafeFilePosix.cpp, SafeFileWindows.cpp).
namespace tolvane::render
{
// Whether this process may create files in `folder`.
bool mayCreateFilesIn (const juce::File& folder);

// Flushes a file's data to the disk; false with the reason otherwise.
bool syncToDisk (const juce::File& file, juce::String& why);

// Makes a rename inside the folder durable, where the system allows it.
void syncFolderToDisk (const juce::File& folder);

// Puts `from` in place of `to` in one step (replacing what is there).
bool replaceFile (const juce::File& from, const juce::File& to, juce::String& why);
} // namespace tolvane::render
