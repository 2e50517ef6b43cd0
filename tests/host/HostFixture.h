#pragma once

#include <gtest/gtest.h>

#include "host/PluginHost.h"

inline juce::File builtBundle() { return juce::File (TOLVANE_BUILT_VST3); }

inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double rate = 48000.0, int block = 512)
{
    juce::String error;
    auto p = tolvane::host::loadPlugin (builtBundle(), rate, block, error);
    EXPECT_NE (p, nullptr) << error;
    return p;
}

// Puts a learned fingerprint (12 band values, comma-separated) into the
// plug-in's state, as a project that was saved after learning holds it.
inline bool giveFingerprint (juce::AudioProcessor& plugin, const char* values, int hits)
{
    auto xml = tolvane::host::readPluginStateXml (plugin);
    if (xml == nullptr)
        return false;
    auto* fp = xml->createNewChildElement ("TRIGGER_FINGERPRINT");
    fp->setAttribute ("values", values);
    fp->setAttribute ("hits", hits);
    return tolvane::host::writePluginStateXml (plugin, *xml);
}

// Note-ons as "sample:velocity" pairs, for a failure message.
inline juce::String listedNotes (const std::vector<tolvane::host::NoteOnRecord>& notes)
{
    juce::String s;
    for (const auto& n : notes)
        s << (juce::int64) n.sample << ":" << n.velocity << " ";
    return s;
}
