#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// LV2 through the framework's hosting, which always searches the standard
// folders (~/.lv2, /usr/lib/lv2, /usr/local/lib/lv2) and keeps the first copy
// of a plug-in it finds. A bundle named by its path has to be the one that
// runs: a build being tested must not be replaced by an installed copy.
namespace tolvane::host
{
// Whether `text` names an LV2 plug-in by URI rather than a file.
bool isPluginUri (const juce::String& text);

// The URI of the plug-in an LV2 bundle declares in its manifest, or empty.
juce::String pluginUriInBundle (const juce::File& bundle);

// The plug-in's version as an LV2 host reads it from the bundle's Turtle
// files: "minor.micro" (an LV2 plug-in's major version is part of its URI),
// or empty when the bundle declares none. A URI is looked up in the folders
// the framework searches, in its order.
juce::String lv2PluginVersion (const juce::String& bundleOrUri);

// Creates the plug-in a .lv2 bundle holds, or the one installed under `uri`.
// On failure returns null with a message in `error`.
std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::String& bundleOrUri, double sampleRate,
                                                          int blockSize, juce::String& error);
} // namespace tolvane::host
