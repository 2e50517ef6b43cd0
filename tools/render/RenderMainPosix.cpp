#include "RenderMain.h"

// The command line arrives as UTF-8 bytes.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    return tolvane::render::runRenderer (args);
}
