#include "BundleSearch.h"

namespace tolvane::host
{
// %CommonProgramFiles%\VST3, where the installer puts the bundle and every
// Windows VST3 host looks. The Windows build makes no LV2 bundle.
juce::Array<juce::File> installedBundleCandidates (const BundlePlaces&)
{
    const auto common = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles",
                                                                   "C:\\Program Files\\Common Files");
    return { juce::File (common).getChildFile ("VST3").getChildFile ("Tolvane Trigger.vst3") };
}

juce::String howToInstall()
{
    return "the Windows installer";
}
} // namespace tolvane::host
