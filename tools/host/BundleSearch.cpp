#include "BundleSearch.h"

namespace tolvane::host
{
juce::Array<juce::File> bundleCandidates (const BundlePlaces& places)
{
    juce::Array<juce::File> candidates;
    if (places.vst3FromEnvironment.isNotEmpty())
        candidates.add (juce::File (places.vst3FromEnvironment));
    if (places.builtVst3 != juce::File())
        candidates.add (places.builtVst3);
    candidates.addArray (installedBundleCandidates (places));
    return candidates;
}

juce::File firstBundle (const BundlePlaces& places)
{
    // A bundle named in the environment is the user's explicit choice: a wrong
    // one is reported by the load, not passed over for another copy.
    if (places.vst3FromEnvironment.isNotEmpty())
        return juce::File (places.vst3FromEnvironment);

    for (const auto& candidate : bundleCandidates (places))
        if (candidate.isDirectory())
            return candidate;
    return {};
}

BundlePlaces bundlePlacesOfThisProcess()
{
    BundlePlaces places;
    places.vst3FromEnvironment = juce::SystemStats::getEnvironmentVariable ("TOLVANE_VST3", {});
    places.home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

   #if defined(TOLVANE_BUILT_VST3) && defined(TOLVANE_BUILD_TREE)
    // A renderer installed elsewhere (the package's) must not run whatever a
    // build tree on the same machine happens to hold.
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    if (executable.isAChildOf (juce::File (TOLVANE_BUILD_TREE)))
        places.builtVst3 = juce::File (TOLVANE_BUILT_VST3);
   #endif
    return places;
}

juce::String noBundleMessage (const BundlePlaces& places)
{
    juce::StringArray looked;
    for (const auto& candidate : bundleCandidates (places))
        looked.add (candidate.getFullPathName());
    return "Tolvane Trigger is not installed where it was looked for (" + looked.joinIntoString (", ")
           + "): install it (" + howToInstall() + ") or name it with --plugin";
}
} // namespace tolvane::host
