// tolvane-render: runs the built Tolvane Trigger bundle over audio files,
// through the same VST3 hosting a DAW uses, and writes what it produced.

#include "RenderMain.h"

#include "RenderOptions.h"
#include "Session.h"
#include "SingleRun.h"
#include "TrackRun.h"

#include <cstdlib>
#include <iostream>

namespace tolvane::render
{
int runRenderer (const juce::StringArray& args)
{
    juce::ScopedJuceInitialiser_GUI juce;

    if (args.isEmpty())
    {
        std::cout << usageText;
        return exitFailed;
    }

    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
    {
        std::cerr << "tolvane-render: " << error << "\n(tolvane-render --help shows the options)\n";
        return exitUsage;
    }
    if (options.help)
    {
        std::cout << usageText;
        return exitDone;
    }
    if (options.tracks.empty())
        return listBundle (options);
    const int status = options.session ? runSession (options) : runSingle (options);

    if (TrackRun::loaderAbandoned)
    {
        std::cout.flush();
        std::cerr.flush();
        std::_Exit (status);
    }
    return status;
}
} // namespace tolvane::render
