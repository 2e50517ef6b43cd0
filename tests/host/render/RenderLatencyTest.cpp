#include "RenderFixture.h"

#include "host/PluginHost.h"

#ifdef TOLVANE_BUILT_LV2
using namespace tolvane::host;

// An LV2 plug-in works its latency out on its own message thread, and hands a
// setting to the plug-in only with the next block: a setting changed after
// the last block reaches the plug-in with the first block of finishing, which
// then still reports the old latency. The render reads the latency once the
// plug-in reports what its settings give (96 samples: the scan, 2 ms at
// 48 kHz, with Align Original on), however long its thread takes.
TEST (RenderLatency, AnLv2PluginsLatencyIsReadOnceItHasCaughtUpWithItsSettings)
{
    juce::String error;
    auto plugin = loadPlugin (juce::String (TOLVANE_BUILT_LV2), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    const BlockPolicy blocks { 512 };
    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    prepareForRender (*plugin, 48000.0, blocks, nullptr);
    auto result = processRender (*plugin, silence, nullptr, blocks, {}, nullptr, nullptr);
    ASSERT_TRUE (setParameterFromText (*plugin, "align", "On", error)) << error;

    ASSERT_TRUE (finishRender (*plugin, result, nullptr, error)) << error;
    EXPECT_EQ (result.latencySamples, 96);
}
#endif
