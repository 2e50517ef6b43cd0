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
