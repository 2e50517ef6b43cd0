#include "BundleSearch.h"

namespace tolvane::host
{
juce::Array<juce::File> installedBundleCandidates (const BundlePlaces& places)
{
    const char* const vst3Name = "Tolvane Trigger.vst3";
    const char* const lv2Name = "Tolvane Trigger.lv2";

    // The folders the VST3 and LV2 formats define on Linux, in the order hosts
    // search them: a copy in the user's home wins over the system's, so that
    // the run command's build is the one tried after a package was installed.
    return { places.home.getChildFile (".vst3").getChildFile (vst3Name),
             juce::File ("/usr/lib/vst3").getChildFile (vst3Name),
             juce::File ("/usr/local/lib/vst3").getChildFile (vst3Name),
             places.home.getChildFile (".lv2").getChildFile (lv2Name),
             juce::File ("/usr/local/lib/lv2").getChildFile (lv2Name),
             juce::File ("/usr/lib/lv2").getChildFile (lv2Name) };
}

juce::String vst3ModuleOf (const juce::File& bundle)
{
    return bundle.getFullPathName();
}

juce::String howToInstall()
{
    return "bash scripts/run.sh, or the Debian package";
}
} // namespace tolvane::host
