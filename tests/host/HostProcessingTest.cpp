/*
 * Loads the built plug-in bundle through the host helpers, sets parameters by their text and
 * checks the MIDI timing, the audio samples and the saved state that come back. Each render takes
 * a fresh instance, sets its parameters, then hands the input and a block policy to render. The
 * inputs come from fixed positions or a fixed seed, so the expected results can be stated as exact
 * numbers.
 */
#include "host/HostFixture.h"

#include "common/Signals.h"

using namespace tolvane::host;

TEST (HostProcessing, ClickTrainGivesSampleAccurateNotesThroughTheBundle)
{
    const std::vector<int> clicks = { 700, 5000, 12345, 20000, 33333, 47000 };
    const auto input = testsignals::clickTrain (2, 60000, clicks, 0.9f);

    std::vector<std::vector<MidiEventRecord>> renders;
    // The expected positions below are the same for all three block policies, so no note may
    // depend on where the block edges fall.
    for (const auto& policy : { BlockPolicy { 512 }, BlockPolicy { 512, 0, 777, 21 }, BlockPolicy { 512, 1, 64, 22 } })
    {
        auto plugin = loadBuiltPlugin (48000.0, policy.largest());
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "channel", "16", error));
        ASSERT_TRUE (setParameterFromText (*plugin, "note", "36", error));
        ASSERT_TRUE (setParameterFromText (*plugin, "noteLen", "5", error));
        renders.push_back (render (*plugin, input, nullptr, 48000.0, policy).midi);
    }

    for (const auto& midi : renders)
    {
        // Six clicks must give exactly twelve messages, so a double trigger or a stray event
        // already fails here.
        ASSERT_EQ (midi.size(), clicks.size() * 2);
        const auto ons = noteOns (midi);
        ASSERT_EQ (ons.size(), clicks.size());
        for (size_t k = 0; k < clicks.size(); ++k)
        {
            EXPECT_EQ (ons[k].sample, clicks[k] + 96) << "hit " << k;
            EXPECT_EQ (ons[k].channel, 16);
            EXPECT_EQ (ons[k].note, 36);
        }

        // The note-off of each hit, exactly 240 samples (5 ms) later, on channel 16.
        size_t offs = 0;
        for (const auto& e : midi)
        {
            if ((e.bytes[0] & 0xF0) != 0x80)
                continue;
            // The parameter text counts channels from 1 and the status byte from 0, so channel 16
            // gives 0x80 | 15.
            EXPECT_EQ (e.bytes[0], 0x8F);
            // The click at 700 has its note-on at 796 and its note-off at 1036. The closest clicks
            // are 4300 samples apart, far longer than a note, so the note-offs arrive in click
            // order and offs can index clicks.
            EXPECT_EQ (e.sample, clicks[offs] + 96 + 240);
            ++offs;
        }
        EXPECT_EQ (offs, clicks.size());
    }
}

TEST (HostProcessing, BypassAndTrimThroughTheBundle)
{
    juce::Random r (5);
    juce::AudioBuffer<float> input (2, 8192);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 8192; ++i)
            input.setSample (ch, i, 0.01f * (2.0f * r.nextFloat() - 1.0f));

    {
        // The trim is set along with bypass, and the comparison is exact: any gain, delay or
        // rounding on the bypassed path fails.
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "bypass", "On", error));
        ASSERT_TRUE (setParameterFromText (*plugin, "outputTrim", "-12", error));
        const auto out = render (*plugin, input, nullptr, 48000.0, BlockPolicy { 333 }).audio;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8192; ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, i));
    }
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "outputTrim", "-12", error));
        const auto out = render (*plugin, input, nullptr, 48000.0, BlockPolicy { 333 }).audio;
        const float g = std::pow (10.0f, -12.0f * 0.05f);
        // The check begins at sample 0, so the full gain of about 0.251 must already apply there,
        // with no ramp from unity.
        for (int i = 0; i < 8192; i += 101)
            EXPECT_FLOAT_EQ (out.getSample (1, i), input.getSample (1, i) * g);
    }
}

TEST (HostProcessing, ParameterStateRoundTripThroughTheHostCalls)
{
    // The block outlives the first instance and is all that the second one receives from it.
    juce::MemoryBlock state;
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        juce::String error;
        ASSERT_TRUE (setParameterFromText (*plugin, "threshold", "-41.5", error));
        ASSERT_TRUE (setParameterFromText (*plugin, "sampler", "Replace", error));
        plugin->getStateInformation (state);
    }

    auto restored = loadBuiltPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (findParameter (*restored, "threshold")->getCurrentValueAsText(), "-41.5");
    EXPECT_EQ (findParameter (*restored, "sampler")->getCurrentValueAsText(), "Replace");
    // This test leaves the note alone, so the restore must keep its starting value.
    EXPECT_EQ (findParameter (*restored, "note")->getCurrentValueAsText(), "D2 (38)");
}
