#pragma once

#include <juce_core/juce_core.h>

// "D2 (38)": note name with sharps, octave (middle C is C4), then the number.
juce::String noteText (int noteNumber);
