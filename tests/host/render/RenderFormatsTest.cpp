#include "RenderFixture.h"

#include "common/Signals.h"

using namespace rendertest;

#ifdef TOLVANE_BUILT_LV2
namespace
{
// The parameters' IDs and names in `--list`, sorted: LV2 hosting lists the
// parameters in the order of their URIs, adds the host's own switch for the
// "enabled" port (which VST3 has no row for), and shows values without
// their units (the framework's LV2 hosting reads no unit labels).
juce::StringArray parameterRows (const juce::String& listing)
{
    juce::StringArray rows;
    for (const auto& line : juce::StringArray::fromLines (listing))
        if (line.contains (" default \"") && ! line.contains ("host:"))
            rows.add (line.trimStart().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" default \"", false, false).trim());
    rows.sort (false);
    return rows;
}
} // namespace

// A user names either bundle, and gets the same plug-in: the same hits at the
// same samples, the same parameters, and the listing says which one ran.
TEST (RenderFormats, TheLv2BundleListsAndRendersAsTheVst3Does)
{
    testsignals::TempFolder tmp;
    makeDemo (tmp.dir, "snare");
    const juce::String bundles[] = { TOLVANE_BUILT_VST3, TOLVANE_BUILT_LV2 };
    const juce::String formats[] = { "VST3", "LV2" };
    juce::String listings[2], events[2], latencies[2];

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (formats[i].toStdString());
        const auto list = render (tmp.dir, { "--plugin", bundles[i], "--list" }, {}, false);
        ASSERT_EQ (list.status, 0) << list.output;
        EXPECT_TRUE (list.output.contains ("format: " + formats[i] + "\n")) << list.output;
        listings[i] = list.output;

        const auto eventFile = "events-" + formats[i] + ".txt";
        const auto run = render (tmp.dir, { "--plugin", bundles[i], "--in", "snare.wav", "--events", eventFile, "--quiet",
                                            "threshold=-24", "align=On", "lowCut=150" }, {}, false);
        ASSERT_EQ (run.status, 0) << run.output;
        events[i] = tmp.dir.getChildFile (eventFile).loadFileAsString();
        latencies[i] = run.output.fromFirstOccurrenceOf ("latency: ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    }

    EXPECT_GT (juce::StringArray::fromLines (events[0]).size(), 10);
    EXPECT_EQ (events[0], events[1]);
    EXPECT_EQ (latencies[0], "96 samples"); // Align Original at 48 kHz
    EXPECT_EQ (latencies[1], latencies[0]);
    const auto vst3Rows = parameterRows (listings[0]), lv2Rows = parameterRows (listings[1]);
    EXPECT_EQ (vst3Rows.size(), 32);
    EXPECT_EQ (vst3Rows, lv2Rows) << listings[0] << "\n---\n" << listings[1];
}
#endif
