#pragma once

#include "LearnSummary.h"
#include "dsp/AutoSetup.h"
#include "TrackRun.h"

#include <optional>

// The summary a script reads: --report FILE.json.
namespace tolvane::render
{
struct ReportEntry
{
    const TrackRun* run = nullptr;
    juce::StringArray outputs; // files written for this input
    std::optional<LearnSummary> learning;
    juce::File bleed;
    std::optional<AutoSetupResult> autoSetup;
};

// {
//   "inputs": [ { "input", "name", "plugin" ("bundle" or "in-process"), "sampleRate", "channels", "seconds",
//                 "hits": [ { "sample", "time", "note", "channel", "velocity", "similarity" (when measured) } ],
//                 "counts": { "accepted", "rejectedAsBleed" (null when a host cannot see it) },
//                 "latencySamples", "outputs": [ paths ], "realTimeFactor",
//                 "learning": { ... } (after --learn),
//                 "auto": { "succeeded", "failure", "heard": { ... }, "set": { ... } } (after --auto) } ],
//   "outputs": [ files of the whole run, such as a session's MIDI file ]
// }
juce::var buildReport (const std::vector<ReportEntry>& entries, const juce::StringArray& sharedOutputs);
bool writeReport (const juce::File& file, const std::vector<ReportEntry>& entries, const juce::StringArray& sharedOutputs,
                  juce::String& error);
} // namespace tolvane::render
