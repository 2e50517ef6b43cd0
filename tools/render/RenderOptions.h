#pragma once

#include "host/PluginHost.h"

#include <map>

// The renderer's command line: what a run is asked to do.
namespace tolvane::render
{
// What the renderer returns to the shell.
enum ExitStatus
{
    exitDone = 0,   // everything asked for was done and written
    exitFailed = 1, // processing failed, or a file could not be read or written
    exitUsage = 2   // the command line asks for something that cannot be done
};
// An interrupted run ends with exitInterrupted or exitTerminated (Interruption.h).

extern const char* const usageText;
// The first lines of usageText: how the command line goes.
juce::String usageSynopsis();

// Prints the error as the renderer's own and gives exitFailed.
int failWith (const juce::String& error);

// One input and the settings that belong to it alone.
struct TrackSettings
{
    juce::File in, sidechain, loadState;
    juce::File preset; // a .vstpreset to start from, in place of loadState
    std::vector<host::ParameterSetting> params; // in the order given; a later one for the same ID wins
    std::map<int, host::SlotSetting> slots;

    // The input's name without folder and extension: the name of its MIDI
    // track and of its processed audio in a session.
    juce::String name() const { return in.getFileNameWithoutExtension(); }
};

struct Transport
{
    double tempo = 120.0;
    int numerator = 4, denominator = 4, startBar = 1;
    bool given = false; // the plug-in sees a play head only when asked for one

    double startPpq() const { return (startBar - 1) * 4.0 * numerator / denominator; }
};

struct Options
{
    std::vector<TrackSettings> tracks; // one, or a session's
    bool session = false;

    // A single input's outputs; in a session --midi is the multi-track file.
    juce::File out, midi, events, saveState;
    juce::File outDir, report, bleed;
    juce::String plugin; // a .vst3 or .lv2 bundle's path, or an LV2 URI
    juce::File screenshot; // a PNG of the plug-in's window after the run
    bool advanced = false; // the window in its advanced mode

    host::BlockPolicy block;
    double rate = 0.0;
    int jobs = 0; // 0: one per core
    bool list = false, quiet = false, inProcess = false, learn = false, calibrate = false, help = false, version = false;
    // --auto: AUTO listens to the first autoSeconds of the input, sets what it
    // decided, and the whole input is rendered again from its start with it.
    bool autoSetup = false;
    double autoSeconds = 10.0;
    bool autoSecondsGiven = false;
    Transport transport;
    juce::String exportMidiDir, createSamplesDir, name = "Golpe";
    int layers = 3, variations = 2;

    bool recording() const { return exportMidiDir.isNotEmpty() || createSamplesDir.isNotEmpty(); }
};

// Reads the arguments (without the program name). False with a message for
// anything that is not a valid request: the caller exits with exitUsage
// before any file is touched.
bool parseArguments (const juce::StringArray& args, Options& options, juce::String& error);
} // namespace tolvane::render
