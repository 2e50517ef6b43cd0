#pragma once

#include <juce_core/juce_core.h>

// What an LV2 host keeps of the plug-in's state is a Turtle document. The
// plug-in's own state is one string property in it (key "<URI>:StateString"),
// the state's bytes in the framework's base64; the rest is the host's.
namespace tolvane::host
{
bool isLv2State (const juce::MemoryBlock& state);

// The plug-in's own state inside a hosted LV2 state; empty when it has none.
juce::MemoryBlock pluginStateInLv2State (const juce::MemoryBlock& lv2State);

// `lv2State` with the plug-in's own state replaced by `pluginState`; empty
// when `lv2State` has no place for it.
juce::MemoryBlock lv2StateWith (const juce::MemoryBlock& lv2State, const juce::MemoryBlock& pluginState);
} // namespace tolvane::host
