#pragma once

#include <juce_core/juce_core.h>

// Reads parameter values as a user types them, checked against the plug-in's
// own parameter layout before any instance is touched: a value the parameter
// cannot take is refused with the reason, never clamped or read as zero.
namespace tolvane::host
{
struct ParameterSetting
{
    juce::String id;         // the processor's parameter ID
    juce::String given;      // what the user typed
    float normalised = 0.0f; // 0..1, the form a host hands the plug-in
    // 0..1 in a straight line between the range's ends, the form an LV2 host
    // uses (it knows the range but not its skew); the same as `normalised`
    // except for a skewed range, and left negative where it is the same.
    float linear = -1.0f;
};

// `idOrName` is a parameter ID ("threshold") or name ("Threshold", any case).
// `text` is a number inside the range, optionally with the unit ("-24 dB",
// "40 ms"), a choice ("Replace", any case), On or Off, or the plug-in's own
// text for a value ("D2 (38)"). On failure the message names the parameter,
// the value given and what the parameter accepts.
bool parseParameterText (const juce::String& idOrName, const juce::String& text, ParameterSetting& out,
                         juce::String& error);

// A number and nothing else around it but white space: "12abc", "nan" and
// "1e999" are not numbers here.
bool readNumber (const juce::String& text, double& value);
} // namespace tolvane::host
