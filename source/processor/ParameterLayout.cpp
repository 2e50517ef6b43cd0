/*
 * Builds the parameter set that the host sees, giving each ID its display name, range, default
 * and, where it has one, a unit. Small local helpers wrap the JUCE parameter classes so that the
 * body reads as a table, whose rows follow the order of ParamIds::all. The note formatter is here
 * too, since the Note parameter shows its value through it.
 */
#include "processor/TolvaneTriggerProcessor.h"
#include "processor/ParameterIds.h"
#include "processor/NoteText.h"

namespace
{
using Range = juce::NormalisableRange<float>;
using FloatAttrs = juce::AudioParameterFloatAttributes;

// The 1 is JUCE's version hint, which Audio Unit hosts use to order parameters. One added in a
// later release needs a higher hint, or it can shift the existing ones.
juce::ParameterID pid (const char* id) { return { id, 1 }; }
} // namespace

juce::String noteText (int noteNumber)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // The limit keeps the table index valid. For 38, 38 % 12 = 2 picks "D" and 38 / 12 - 1 = 2 is
    // the octave, giving "D2 (38)"; 0 gives "C-1 (0)".
    const int n = juce::jlimit (0, 127, noteNumber);
    return juce::String (names[n % 12]) + juce::String (n / 12 - 1) + " (" + juce::String (n) + ")";
}

juce::AudioProcessorValueTreeState::ParameterLayout TolvaneTriggerProcessor::createParameterLayout()
{
    using namespace ParamIds;

    const auto dB = FloatAttrs().withLabel ("dB");
    const auto ms = FloatAttrs().withLabel ("ms");
    const auto hz = FloatAttrs().withLabel ("Hz");
    const auto percent = FloatAttrs().withLabel ("%");

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto addFloat = [&layout] (const char* id, const char* name, Range range, float def, const FloatAttrs& attrs)
    {
        layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, range, def, attrs));
    };
    auto addInt = [&layout] (const char* id, const char* name, int lo, int hi, int def,
                             const juce::AudioParameterIntAttributes& attrs = {})
    {
        layout.add (std::make_unique<juce::AudioParameterInt> (pid (id), name, lo, hi, def, attrs));
    };
    // Switches made here start as off.
    auto addBool = [&layout] (const char* id, const char* name)
    {
        layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, false));
    };
    auto addChoice = [&layout] (const char* id, const char* name, juce::StringArray choices)
    {
        layout.add (std::make_unique<juce::AudioParameterChoice> (pid (id), name, choices, 0));
    };

    // Range takes lowest, highest, step and skew. Calibration writes Threshold and Max Level
    // through convertTo0to1, which fits its results to these limits and steps.
    addFloat (threshold,    "Threshold",           Range (-60.0f, 0.0f, 0.1f, 1.0f),     -30.0f,   dB);
    addFloat (maxLevel,     "Max Level",           Range (-40.0f, 0.0f, 0.1f, 1.0f),     -6.0f,    dB);
    addFloat (scan,         "Scan",                Range (0.5f, 10.0f, 0.1f, 1.0f),      2.0f,     ms);
    // A skew below 1 gives the low values more of the control's travel. At the halfway point, 0.5
    // yields 5 + 245 * 0.25 = 66.25, which snaps to 66 ms rather than the 128 ms of a linear
    // range.
    addFloat (retrigger,    "Retrigger",           Range (5.0f, 250.0f, 1.0f, 0.5f),     35.0f,    ms);
    addFloat (lowCut,       "Low Cut",             Range (20.0f, 5000.0f, 1.0f, 0.4f),   60.0f,    hz);
    addFloat (highCut,      "High Cut",            Range (100.0f, 20000.0f, 1.0f, 0.4f), 14000.0f, hz);
    addBool  (listen,       "Listen Detection");
    addFloat (onset,        "Attack Rise",         Range (1.0f, 12.0f, 0.1f, 1.0f),      5.1f,     dB);
    addBool  (fingerprint,  "Reject Bleed");
    addFloat (match,        "Match",               Range (0.3f, 0.99f, 0.01f, 1.0f),     0.8f,     {});
    addFloat (fpWindow,     "Fingerprint Window",  Range (4.0f, 30.0f, 0.5f, 1.0f),      12.0f,    ms);
    // Velocities start at 1 because MIDI treats a note-on with velocity 0 as a note-off.
    addInt   (minVel,       "Min Velocity",        1, 127, 20);
    addInt   (maxVel,       "Max Velocity",        1, 127, 127);
    addFloat (curve,        "Velocity Curve",      Range (-1.0f, 1.0f, 0.01f, 1.0f),     0.0f,     {});
    addBool  (fixedVel,     "Fixed Velocity");
    addInt   (note,         "Note",                0, 127, 38,
              juce::AudioParameterIntAttributes().withStringFromValueFunction ([] (int v, int) { return noteText (v); }));
    // Counted from 1 as users know it; channelNibble converts it to the 0 to 15 of the MIDI bytes.
    addInt   (channel,      "Channel",             1, 16, 10);
    addFloat (noteLen,      "Note Length",         Range (5.0f, 500.0f, 1.0f, 0.5f),     40.0f,    ms);
    // The raw value is the index into the list, so Off is 0, Note is 1 and Any is 2. Reordering
    // the choices would change what saved values mean.
    addChoice (midiIn,      "MIDI In",             { "Off", "Note", "Any" });
    addChoice (sampler,     "Sampler",             { "Off", "Reinforce", "Replace" });
    addFloat (sampleLevel,  "Sample Level",        Range (-24.0f, 12.0f, 0.1f, 1.0f),    0.0f,     dB);
    addFloat (origLevel,    "Original Level",      Range (-60.0f, 0.0f, 0.1f, 1.0f),     0.0f,     dB);
    addFloat (velSens,      "Velocity Sensitivity", Range (0.0f, 100.0f, 1.0f, 1.0f),    60.0f,    percent);
    addBool  (align,        "Align Original");
    addBool  (choke,        "Choke");
    addBool  (polarity,     "Invert Polarity");
    addFloat (sampleOffset, "Sample Offset",       Range (-10.0f, 10.0f, 0.1f, 1.0f),    0.0f,     ms);
    addFloat (capLength,    "Capture Length",      Range (100.0f, 1000.0f, 10.0f, 1.0f), 500.0f,   ms);
    // createSamples limits its layers and round robins to the same 1 to 4, so a wider range here
    // has no effect unless that limit is raised too.
    addInt   (capLayers,    "Capture Layers",      1, 4, 3);
    addInt   (capRR,        "Capture Round-Robin", 1, 4, 2);
    addFloat (outputTrim,   "Output",              Range (-24.0f, 12.0f, 0.1f, 1.0f),    0.0f,     dB);
    addBool  (bypass,       "Bypass");

    return layout;
}
