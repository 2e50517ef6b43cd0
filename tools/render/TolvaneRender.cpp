// tolvane-render: runs the built Tolvane Trigger bundle over audio files,
// through the same VST3 hosting a DAW uses, and writes what it produced.

#include "Interruption.h"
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
    // Before anything is written: from here on Ctrl-C leaves no temporary file.
    endRunOnInterruption();
    juce::ScopedJuceInitialiser_GUI juce;

    if (args.isEmpty())
    {
        std::cerr << usageText;
        return exitUsage;
    }

    Options options;
    juce::String error;
    if (! parseArguments (args, options, error))
    {
        std::cerr << "tolvane-render: " << error << "\n" << usageSynopsis() << "(tolvane-render --help shows the options)\n";
        return exitUsage;
    }
    if (options.help)
    {
        std::cout << usageText;
        return exitDone;
    }
    if (options.version)
        return printVersions (options, TOLVANE_RENDER_VERSION);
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
