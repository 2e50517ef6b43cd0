#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// File helpers shared by the MIDI and sample exports.

// Opens `file` for writing from its first byte. An existing file is replaced;
// anything else of that name (a folder, say) is left alone and the open fails,
// returning nullptr.
std::unique_ptr<juce::FileOutputStream> openFreshOutputFile (const juce::File& file);

// Writes `data` as the whole content of `file`. Every byte, the last buffered
// ones included, must reach the disk: on any failure (a full disk, say) the
// file is removed, so no cut file is ever left looking like a good one.
bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& data);

// "%Y%m%d-%H%M%S" in local time: the stamp that export names end with.
juce::String exportTimeStamp (juce::Time now);

// The default place for exports: "Tolvane Trigger" in the user's documents.
juce::File defaultExportFolder();

// The folder argument when it is not empty, else the default.
juce::File exportFolderFor (const juce::String& folder);

// Makes sure `dir` exists as a folder, creating parents as needed.
bool ensureFolder (const juce::File& dir);
