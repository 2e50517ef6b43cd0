#include "InstalledBundle.h"

namespace tolvane::host
{
// %CommonProgramFiles%\VST3, where the installer puts the bundle and every
// Windows VST3 host looks.
juce::File installedBundle()
{
    const auto common = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles",
                                                                   "C:\\Program Files\\Common Files");
    return juce::File (common).getChildFile ("VST3").getChildFile ("Tolvane Trigger.vst3");
}
} // namespace tolvane::host
