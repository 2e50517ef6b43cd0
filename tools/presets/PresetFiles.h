#pragma once

#include <juce_core/juce_core.h>

#include "presets/FactoryPresets.h"

// The preset files hosts read: Steinberg's .vstpreset and LV2 presets in the
// plug-in's bundle. Both carry the plug-in's own state, the one a host saves
// in a project.
namespace tolvane::presets
{
// The plug-in's state for a preset, made by a fresh processor given the
// preset's values. A detection preset leaves the sample slots out, so that
// applying it keeps the user's samples; a "+ samples" preset names the kit's
// files in `kitFolder` in slots 1 to 6 (a full path; a Windows one, with a
// drive letter or backslashes, for presets made for Windows). No preset carries a fingerprint:
// restoring a state without one keeps the fingerprint the plug-in has learned.
// Message thread (it builds a processor).
juce::MemoryBlock presetPluginState (const PresetEntry& preset, const juce::String& kitFolder);

// A kit file's full path in `kitFolder`, with the folder's own separator.
juce::String kitFilePath (const juce::String& kitFolder, const std::string& fileName);

// The component state as the framework's VST3 wrapper writes it: the
// plug-in's state, then the wrapper's own trailer (the host bypass switch).
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& pluginState);
// The plug-in's state inside a component state (the trailer taken off).
juce::MemoryBlock pluginStateOfComponentState (const juce::MemoryBlock& componentState);

// A .vstpreset file: header "VST3", format version 1, the component's class
// ID as 32 characters, then the component state as the chunk "Comp" and the
// chunk list.
juce::MemoryBlock makeVstPresetFile (const juce::MemoryBlock& componentState);

// Reads a .vstpreset file. False with a message saying what is wrong with it
// when it is not one, is cut short or damaged, has no component state, or
// belongs to another plug-in than `classId`.
bool readVstPresetFile (const juce::MemoryBlock& file, const juce::String& classId,
                        juce::MemoryBlock& componentState, juce::String& error);

// Writes every preset as "<fileName>.vstpreset" into `folder`.
bool writeVst3Presets (const juce::File& folder, const juce::String& kitFolder, juce::String& error);

// Writes every preset into the LV2 bundle: their states in "presets.ttl",
// and each listed in the bundle's manifest (after what the framework wrote
// there; a second run replaces its own part). False with a message when the
// bundle has no manifest or a file cannot be written.
bool writeLv2Presets (const juce::File& bundle, const juce::String& pluginUri, const juce::String& kitFolder,
                      juce::String& error);
} // namespace tolvane::presets
