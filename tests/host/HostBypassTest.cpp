/*
 * Runs the built plug-in block by block and checks its output to the exact sample. The bypass test
 * switches bypass on and off during noise and compares the joined output with the input delayed by
 * the reported latency. The MIDI test renders the same clicks with short and with long notes,
 * using the short ones as the reference for where the long ones must start and end. Irregular
 * block sizes in both tests expose results that depend on where a block begins.
 */
#include "host/HostFixture.h"

#include "common/MidiStreamCheck.h"
#include "common/Signals.h"

using namespace tolvane::host;

namespace
{
// The same seed gives the same samples, within plus or minus 0.3. The channels are filled one
// after the other from one generator, so they differ and a swapped channel would show.
juce::AudioBuffer<float> noise (int length, uint32_t seed)
{
    juce::Random r ((juce::int64) seed);
    juce::AudioBuffer<float> b (2, length);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, 0.3f * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

// Flattens each record to three bytes, with zero for a missing second or third byte. A record must
// hold at least one byte, as the first is read unchecked.
std::vector<testsignals::MidiEvent> asEvents (const std::vector<MidiEventRecord>& midi)
{
    std::vector<testsignals::MidiEvent> out;
    for (const auto& e : midi)
        out.push_back ({ e.sample, e.bytes[0], e.bytes.size() > 1 ? e.bytes[1] : (uint8_t) 0,
                         e.bytes.size() > 2 ? e.bytes[2] : (uint8_t) 0 });
    return out;
}
} // namespace

// The host delays every other track by the latency the plug-in reports; with
// either bypass the track must keep that delay, and entering and leaving
// bypass must neither skip nor repeat a sample.
TEST (HostBypass, BypassedOutputKeepsTheReportedLatency)
{
    for (const bool hostBypass : { false, true })
    {
        for (const double rate : { 48000.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (hostBypass ? "host's bypass" : "plug-in's bypass") + " at " + std::to_string ((int) rate));
            auto plugin = loadBuiltPlugin (rate, 1024);
            ASSERT_NE (plugin, nullptr);
            juce::String error;
            ASSERT_TRUE (setParameterFromText (*plugin, "align", "On", error)) << error;
            ASSERT_TRUE (setParameterFromText (*plugin, "threshold", "0", error)) << error;
            auto* bypass = hostBypass ? plugin->getBypassParameter() : findParameter (*plugin, "bypass");
            ASSERT_NE (bypass, nullptr);

            // Prepares again now that the parameters have changed, and lets messages run before
            // the latency is read. The expected 2 ms are 96 samples at 48 kHz and 192 at 96 kHz.
            plugin->releaseResources();
            plugin->prepareToPlay (rate, 1024);
            pumpMessages (50);
            const int latency = plugin->getLatencySamples();
            ASSERT_EQ (latency, (int) std::lround (0.002 * rate));

            const int length = 12000;
            const auto input = noise (length, 3);
            juce::AudioBuffer<float> out (2, length);
            juce::MidiBuffer midi;
            int pos = 0, block = 0;
            for (const int n : testsignals::randomBlockSizes (length, 1, 1024, 8))
            {
                // Each state lasts two blocks: blocks 0 and 1 run active, 2 and 3 bypassed, 4 and
                // 5 active again. Both the switches and the stretches between them are thus
                // covered.
                bypass->setValueNotifyingHost ((block++ / 2) % 2 == 1 ? 1.0f : 0.0f);
                // The plug-in overwrites its buffer, so it gets a copy and the input stays intact
                // for the comparison.
                juce::AudioBuffer<float> b (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    b.copyFrom (ch, 0, input, ch, pos, n);
                // The buffer also returns the plug-in's output events, which would otherwise be
                // fed back as input to the next block.
                midi.clear();
                plugin->processBlock (b, midi);
                for (int ch = 0; ch < 2; ++ch)
                    out.copyFrom (ch, pos, b, ch, 0, n);
                pos += n;
            }

            // At 48 kHz, output sample 96 has to equal input sample 0; -1 means that no sample
            // differed.
            EXPECT_EQ (testsignals::firstDifferenceFromDelayed (out, input, latency), -1);
        }
    }
}

TEST (HostBypass, CloseHitsGiveAValidMidiStreamThroughTheBundle)
{
    // Hits closer than the 40 ms note: diddles, a roll and a flam.
    struct Case
    {
        const char* what;
        std::vector<int> clicks;
        // Kept below the closest spacing in the case, 35 against 36 ms and 5 against 30 ms, so
        // that each click can give its own note.
        const char* retrigger;
    };
    const Case cases[] = {
        { "pairs 36, 38, 40 and 41 ms apart", { 1000, 2728, 12000, 13824, 24000, 25920, 36000, 37968 }, "35" },
        { "roll at 30 ms", { 1000, 2440, 3880, 5320, 6760, 8200, 9640 }, "5" },
    };
    for (const auto& c : cases)
    {
        const auto input = testsignals::accentedClicks (2, 48000, c.clicks, 0.3f, 0.9f);
        // Loads a new instance for each render, so no note or detector state carries over from the
        // one before.
        auto renderWith = [&] (const char* noteLen, BlockPolicy policy)
        {
            auto plugin = loadBuiltPlugin (48000.0, policy.largest());
            juce::String error;
            EXPECT_TRUE (setParameterFromText (*plugin, "retrigger", c.retrigger, error)) << error;
            EXPECT_TRUE (setParameterFromText (*plugin, "noteLen", noteLen, error)) << error;
            return asEvents (render (*plugin, input, nullptr, 48000.0, policy).midi);
        };

        // Notes too short to overlap show where the hits are.
        const auto reference = pairNotes (renderWith ("5", BlockPolicy { 4096 }));
        ASSERT_EQ (reference.size(), c.clicks.size()) << c.what;

        for (const uint32_t seed : { 1u, 2u })
        {
            SCOPED_TRACE (std::string (c.what) + ", seed " + std::to_string (seed));
            const auto notes = pairNotes (renderWith ("40", BlockPolicy { 512, 0, 4096, seed }));
            // Stops here on a wrong count, since the loop uses the same index for the reference
            // notes.
            ASSERT_EQ (notes.size(), c.clicks.size());
            for (size_t k = 0; k < notes.size(); ++k)
            {
                EXPECT_EQ (notes[k].on, reference[k].on) << "hit " << k;
                // 40 ms are 1920 samples at 48 kHz, and a note ends early if the next one starts
                // first. With notes starting on the clicks, the one at 1000 would last until 2920
                // but is cut at 2728, while the one at 36000 ends at 37920, before the next at
                // 37968. The last note keeps its full length.
                const int64_t full = notes[k].on + 1920;
                const int64_t end = k + 1 < notes.size() ? std::min (full, notes[k + 1].on) : full;
                EXPECT_EQ (notes[k].off, end) << "hit " << k;
            }
        }
    }
}
