#pragma once

#include "dsp/AutoSetup.h"

#include <juce_core/juce_core.h>

// What the renderer prints and reports of an AUTO run.
namespace tolvane::render
{
// "threshold -41.0 dB, max level -3.0 dB, ...: 23 own hits, 41 others, ..."
juce::String describeAutoSetup (const AutoSetupResult& r);

// Why AUTO set nothing, in a sentence.
juce::String autoFailureReason (const AutoSetupResult& r);

// The report's "auto" part: what it heard and what it set.
juce::var autoSetupReport (const AutoSetupResult& r);
} // namespace tolvane::render
