#include "Lv2Loading.h"

// The Windows renderer hosts VST3 alone: LV2 is the Linux format of the
// plug-in, and its Windows build makes no LV2 bundle.
namespace tolvane::host
{
juce::String lv2PluginVersion (const juce::String&)
{
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> loadLv2Plugin (const juce::String& bundleOrUri, double, int,
                                                          juce::String& error)
{
    error = "LV2 plug-ins are hosted on Linux only; on Windows give a .vst3 bundle (not " + bundleOrUri + ")";
    return {};
}
} // namespace tolvane::host
