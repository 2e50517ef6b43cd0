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

juce::String vst3ModuleOf (const juce::File& bundle)
{
    if (! bundle.isDirectory())
        return bundle.getFullPathName(); // the DLL named directly, as some hosts list it
    return bundle.getChildFile ("Contents")
        .getChildFile ("x86_64-win")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".vst3")
        .getFullPathName();
}

juce::String howToInstall()
{
    return "the Windows installer";
}
} // namespace tolvane::host
