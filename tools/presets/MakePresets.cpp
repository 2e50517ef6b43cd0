// tolvane-make-presets: writes the starter kit and the factory presets in the
// forms hosts read them, from the one table in FactoryPresets.h. The build
// runs it for the build tree; the run command and the package run it again
// for where they install the kit, since a preset that plays the kit names its
// files by their full path.

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/PresetFiles.h"
#include "presets/StarterKit.h"

#include <iostream>

namespace
{
const char* const usage =
    "usage: tolvane-make-presets [--kit DIR] [--kit-path DIR] [--vst3 DIR] [--lv2-bundle DIR --lv2-uri URI]\n"
    "  --kit DIR         write the starter kit's WAV files into DIR\n"
    "  --kit-path DIR    the kit folder the \"+ samples\" presets name (default: the --kit DIR);\n"
    "                    a Windows path (C:\\ProgramData\\...) is written as it is given\n"
    "  --vst3 DIR        write every preset as DIR/NAME.vstpreset\n"
    "  --lv2-bundle DIR  write the presets into this LV2 bundle (presets.ttl, listed in manifest.ttl)\n"
    "  --lv2-uri URI     the plug-in's LV2 URI\n";
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI framework;
    juce::File kit, vst3, lv2;
    juce::String uri, kitPath;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        if (i + 1 >= argc)
        {
            std::cerr << usage;
            return 2;
        }
        const auto value = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        if (arg == "--kit")
            kit = value;
        else if (arg == "--kit-path")
        {
            // A folder on the machine the presets are for, which may be
            // Windows when they are made here for the Windows build.
            const juce::String text (argv[i]);
            const bool windows = (text.length() > 2 && text[1] == ':') || text.startsWith ("\\\\");
            kitPath = windows ? text : value.getFullPathName();
        }
        else if (arg == "--vst3")
            vst3 = value;
        else if (arg == "--lv2-bundle")
            lv2 = value;
        else if (arg == "--lv2-uri")
            uri = argv[i];
        else
        {
            std::cerr << usage;
            return 2;
        }
    }
    if (kitPath.isEmpty() && kit != juce::File())
        kitPath = kit.getFullPathName();
    if ((vst3 != juce::File() || lv2 != juce::File()) && kitPath.isEmpty())
    {
        std::cerr << "tolvane-make-presets: the presets need the kit's folder (--kit or --kit-path)\n" << usage;
        return 2;
    }
    if (lv2 != juce::File() && uri.isEmpty())
    {
        std::cerr << "tolvane-make-presets: --lv2-bundle needs --lv2-uri\n";
        return 2;
    }

    juce::String error;
    if (kit != juce::File() && ! tolvane::presets::writeKit (kit, error))
    {
        std::cerr << "tolvane-make-presets: " << error << "\n";
        return 1;
    }
    if (vst3 != juce::File() && ! tolvane::presets::writeVst3Presets (vst3, kitPath, error))
    {
        std::cerr << "tolvane-make-presets: " << error << "\n";
        return 1;
    }
    if (lv2 != juce::File() && ! tolvane::presets::writeLv2Presets (lv2, uri, kitPath, error))
    {
        std::cerr << "tolvane-make-presets: " << error << "\n";
        return 1;
    }
    return 0;
}
