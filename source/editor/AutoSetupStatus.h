#pragma once

#include <juce_core/juce_core.h>

#include "dsp/AutoSetup.h"

// What the status line says of AUTO's outcome, in the window's Spanish: the
// settings it made, or why it made none.
juce::String autoSetupStatusText (const AutoSetupResult& result);

// A level as the status line writes it: to a tenth of a dB, without the tenth
// when it is whole, and with a true minus sign ("−41 dB", "−3.5 dB").
juce::String autoSetupDecibels (float db);

// A filter frequency: whole hertz below 1 kHz, else kHz to a tenth ("8.2 kHz").
juce::String autoSetupFrequency (float hz);
