#pragma once

#include <juce_core/juce_core.h>

// Where the renderer finds the plug-in when it is not told (--plugin): where
// the run command and the Debian package put it on Linux, and the installer on
// Windows, so that the examples of the README work after any of them alone.
namespace tolvane::host
{
struct BundlePlaces
{
    juce::String vst3FromEnvironment; // $TOLVANE_VST3, taken as given even when it names nothing
    juce::File builtVst3;             // the build tree's bundle, only when the renderer runs from that tree
    juce::File home;
};

// In the order they are tried: $TOLVANE_VST3, the build tree, then the
// installed copies.
juce::Array<juce::File> bundleCandidates (const BundlePlaces&);

// The installed copies this system's hosts would find, in the order they are
// tried. Linux: the standard VST3 folders (the user's before the system's),
// then the standard LV2 folders (the same). Windows: the common VST3 folder,
// where the installer puts the bundle. One file per system:
// BundleSearchLinux.cpp, BundleSearchWindows.cpp.
juce::Array<juce::File> installedBundleCandidates (const BundlePlaces&);

// What this system's VST3 hosts load from a bundle folder. Linux: the folder
// itself (the framework finds the code for the machine inside it). Windows:
// Contents\x86_64-win\<name>.vst3, the DLL, which the framework's hosting
// there wants named directly, as Windows hosts resolve bundles themselves.
juce::String vst3ModuleOf (const juce::File& bundle);

// How a user of this system installs the plug-in, for noBundleMessage.
juce::String howToInstall();

// The first candidate that is a folder, or $TOLVANE_VST3 when it is set; an
// empty File when none is there.
juce::File firstBundle (const BundlePlaces&);

// The places of this process: its environment, its home, and whether its
// executable lies in the build tree it was built in.
BundlePlaces bundlePlacesOfThisProcess();

// What a user reads when nothing was found.
juce::String noBundleMessage (const BundlePlaces&);
} // namespace tolvane::host
