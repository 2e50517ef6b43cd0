#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// How the renderer writes every file it produces: into a temporary file beside
// the target, flushed to the disk, then renamed over the target in one step.
// A run that fails or is interrupted leaves no partial file behind and never
// destroys an earlier good one.
namespace tolvane::render
{
// Whether `target` can be written: its folder exists and may be written, and
// it is not itself a folder. Checked before processing, so a long run does
// not end in a file that cannot be written.
bool checkWritable (const juce::File& target, juce::String& error);

// `write` fills the temporary file (it may open and close it as often as it
// likes) and returns whether all went well.
bool writeSafely (const juce::File& target, const std::function<bool (const juce::File& temporary)>& write,
                  juce::String& error);

bool writeSafely (const juce::File& target, const juce::MemoryBlock& bytes, juce::String& error);
} // namespace tolvane::render
