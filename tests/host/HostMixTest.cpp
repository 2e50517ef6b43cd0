/*
 * Checks, through the built bundle, the latency the plug-in reports and what each sampler mode
 * leaves in the output. Parameters are set by their text, a synthetic click is rendered, and the
 * result is compared with figures worked out from the sample rate and the input. The latency test
 * also runs the message loop by hand, because a change made outside a render is only announced
 * from there.
 */
#include "host/HostFixture.h"

#include "common/Signals.h"
#include "common/WaitFor.h"

using namespace tolvane::host;

namespace
{
// Counts latency announcements alone: audioProcessorChanged also fires for other changes, so the
// flag in the details decides.
struct LatencyCounter : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { changes += d.latencyChanged ? 1 : 0; }
};

// With a constant level, a playing voice adds the same value wherever it is probed within its 4800
// samples.
juce::File constantSample (const juce::File& dir, float value)
{
    juce::AudioBuffer<float> b (1, 4800);
    juce::FloatVectorOperations::fill (b.getWritePointer (0), value, 4800);
    const auto f = dir.getChildFile ("constant.wav");
    EXPECT_TRUE (testsignals::writeWav (f, b, 48000.0, 32));
    return f;
}
} // namespace

TEST (HostMix, LatencyReportedThroughTheBundle)
{
    struct Case
    {
        const char* what;
        double rate;
        const char* align;
        const char* rejectBleed;
        const char* fpWindow;
        int expected;
    };
    // Expected is time times rate: 2 ms at 48 kHz is 96 samples, 30 ms is 1440, and at 384 kHz
    // 11520. With Reject Bleed on, the window takes the place of the 2 ms scan and is not added to
    // it; with it off, the 12 ms window does not count.
    const Case cases[] = {
        { "align, scan 2 ms", 48000.0, "On", "Off", "12", 96 },
        { "align with Reject Bleed, 30 ms window", 48000.0, "On", "On", "30", 1440 },
        { "384 kHz, 30 ms window", 384000.0, "On", "On", "30", 11520 },
        { "align off", 48000.0, "Off", "On", "30", 0 },
    };
    for (const auto& c : cases)
    {
        auto plugin = loadBuiltPlugin (c.rate);
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "align", c.align, error));
        ASSERT_TRUE (setParameterFromText (*plugin, "fingerprint", c.rejectBleed, error));
        ASSERT_TRUE (setParameterFromText (*plugin, "fpWindow", c.fpWindow, error));
        const auto input = testsignals::clickTrain (2, 8192, { 100 }, 0.9f);
        const auto result = render (*plugin, input, nullptr, c.rate, BlockPolicy { 256 });
        EXPECT_EQ (result.latencySamples, c.expected) << c.what;
    }

    // A parameter change reaches the host from the plug-in's timer, once per
    // change: each change is waited for, and the ticks in between (several,
    // while the host goes on running) report nothing.
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    LatencyCounter counter;
    plugin->addListener (&counter);
    plugin->prepareToPlay (48000.0, 512);
    pumpMessages (250); // whatever the preparation announces arrives before counting starts
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    const int before = counter.changes;
    juce::String error;
    struct Step
    {
        const char* align;
        int latency;
    };
    int expectedChanges = before;
    // Every step differs from the latency before it (0, 96, 0, 96), so the wait cannot end on an
    // old value.
    for (const auto& step : { Step { "On", 96 }, Step { "Off", 0 }, Step { "On", 96 } })
    {
        SCOPED_TRACE (step.align);
        ASSERT_TRUE (setParameterFromText (*plugin, "align", step.align, error));
        ASSERT_TRUE (testsignals::runMessagesUntil ([&] { return plugin->getLatencySamples() == step.latency; }));
        EXPECT_EQ (counter.changes, ++expectedChanges);
        pumpMessages (350);
        EXPECT_EQ (counter.changes, expectedChanges);
    }
    // The plug-in keeps a plain pointer to the counter, which is declared later and so destroyed
    // first; it has to be taken off the list before that.
    plugin->removeListener (&counter);
    plugin->releaseResources();
}

TEST (HostMix, SamplerModesThroughTheBundle)
{
    testsignals::TempFolder tmp;
    const auto sample = constantSample (tmp.dir, 0.5f);

    // A quiet steady tone (never a hit) with one click: what is left of the tone shows the original.
    auto input = testsignals::clickTrain (2, 8000, { 1000 }, 0.9f);
    // The tone peaks at 0.001, or -60 dB, well under the default threshold of -30 dB. Sample 1000
    // is skipped to keep the click.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8000; ++i)
            if (i != 1000)
                input.setSample (ch, i, 0.001f * (float) std::sin (0.01 * i));

    struct Case
    {
        const char* what;
        const char* sampler;
        const char* origLevel;
        const char* listen;
        float originalGain;
        float voice;
    };
    // An original level of -60 dB is expected to be silence, not a gain of 0.001. The probe at
    // sample 500 can tell: the tone is about -0.00096 there, and a thousandth of it would still
    // exceed the 1.0e-7 tolerance.
    const Case cases[] = {
        { "Only MIDI", "Off", "0", "Off", 1.0f, 0.0f },
        { "Reinforce", "Reinforce", "0", "Off", 1.0f, 0.5f },
        { "Reinforce at -60 dB", "Reinforce", "-60", "Off", 0.0f, 0.5f },
        { "Replace", "Replace", "0", "Off", 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "sampler", c.sampler, error));
        ASSERT_TRUE (setParameterFromText (*plugin, "origLevel", c.origLevel, error));
        // Without velocity scaling, the expected voice is simply the sample's own 0.5.
        ASSERT_TRUE (setParameterFromText (*plugin, "velSens", "0", error));
        plugin->prepareToPlay (48000.0, 512);
        ASSERT_TRUE (loadSlots (*plugin, { { 0, sample.getFullPathName() } }, error)) << error;

        const auto result = render (*plugin, input, nullptr, 48000.0, BlockPolicy { 512, 1, 700, 3 });
        const auto ons = noteOns (result.midi);
        ASSERT_EQ (ons.size(), 1u) << c.what;
        const int hit = (int) ons[0].sample;
        // The click at 1000 plus the 2 ms scan, 96 samples.
        EXPECT_EQ (hit, 1096) << c.what;
        for (int ch = 0; ch < 2; ++ch)
        {
            // Sample 500 lies before the hit and shows the original alone; 100 samples after the
            // hit the voice is added. Align is off by default, so input and output compare at the
            // same index.
            EXPECT_NEAR (result.audio.getSample (ch, 500), input.getSample (ch, 500) * c.originalGain, 1.0e-7f) << c.what;
            EXPECT_NEAR (result.audio.getSample (ch, hit + 100),
                         input.getSample (ch, hit + 100) * c.originalGain + c.voice, 1.0e-6f) << c.what;
        }
    }

    // Listen Detection with Replace: the detection signal, not silence.
    auto plugin = loadBuiltPlugin();
    ASSERT_NE (plugin, nullptr);
    juce::String error;
    ASSERT_TRUE (setParameterFromText (*plugin, "sampler", "Replace", error));
    ASSERT_TRUE (setParameterFromText (*plugin, "listen", "On", error));
    plugin->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (loadSlots (*plugin, { { 0, sample.getFullPathName() } }, error)) << error;
    const auto listened = render (*plugin, input, nullptr, 48000.0, BlockPolicy { 512 }).audio;
    EXPECT_GT (listened.getMagnitude (0, 990, 20), 0.05f);  // the filtered click
    // A voice started at 1096 would hold 0.5 throughout this stretch, so a peak under 0.01 rules
    // it out.
    EXPECT_LT (listened.getMagnitude (0, 1200, 100), 0.01f); // no sample after it
    EXPECT_EQ (listened.getSample (0, 1010), listened.getSample (1, 1010));
}
