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

// Note-ons as "sample:velocity" pairs, for a failure message.
inline juce::String listedNotes (const std::vector<tolvane::host::NoteOnRecord>& notes)
{
    juce::String s;
    for (const auto& n : notes)
        s << (juce::int64) n.sample << ":" << n.velocity << " ";
    return s;
}
