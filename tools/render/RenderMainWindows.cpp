#include "RenderMain.h"

// The wide-character entry point (linked with -municode): the narrow argv of
// Windows is in the system's code page and would lose the letters of a path
// such as C:\Users\José\Música\caja 1.wav.
int wmain (int argc, wchar_t** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String (argv[i]));
    return tolvane::render::runRenderer (args);
}
