#pragma once

#include <juce_core/juce_core.h>

// Where the plug-in's VST3 bundle is installed on this system, for a renderer
// run without --plugin (InstalledBundleLinux.cpp, InstalledBundleWindows.cpp).
namespace tolvane::host
{
juce::File installedBundle();
}
