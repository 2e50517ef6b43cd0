#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The maker's logo pictures, drawn from the SVG files compiled into the
// plug-in: the square mark (900 x 1017) and the word mark (895 x 232).
namespace TolvaneLogo
{
juce::Image squareMark();
juce::Image wordMark();
} // namespace TolvaneLogo
