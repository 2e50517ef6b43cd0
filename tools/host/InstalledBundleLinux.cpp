#include "InstalledBundle.h"

namespace tolvane::host
{
// The user's VST3 folder, where scripts/run.sh installs the bundle.
juce::File installedBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3")
        .getChildFile ("Tolvane Trigger.vst3");
}
} // namespace tolvane::host
