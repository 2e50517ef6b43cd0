#pragma once

#include <juce_core/juce_core.h>

// The renderer's whole run, given its arguments (without the program's name);
// returns the exit status. Each system's entry point hands the command line
// over in its own way (RenderMainPosix.cpp, RenderMainWindows.cpp).
namespace tolvane::render
{
int runRenderer (const juce::StringArray& args);
}
