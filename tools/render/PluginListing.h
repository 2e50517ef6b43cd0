#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tolvane::render
{
// Prints what a host sees of the plug-in: identity, buses, every parameter
// with its ID, default and current text.
void listPlugin (juce::AudioPluginInstance& plugin);
} // namespace tolvane::render
