#include "host/HostFixture.h"

#include "common/MidiStreamCheck.h"
#include "common/Signals.h"
#include "common/WaitFor.h"

#include <algorithm>
#include <cstring>
#include <random>

using namespace tolvane::host;

namespace
{
int noteOnsIn (const std::vector<testsignals::MidiEvent>& midi, size_t from)
{
    return (int) std::count_if (midi.begin() + (long) from, midi.end(), isNoteOn);
}
} // namespace

TEST (HostTorture, BlockSizesFromZeroTo8192)
{
    // Blocks of 0 .. 8192 samples, changing every block. (Blocks larger than the
    // size given to prepareToPlay break the VST3 contract, and the framework's
    // VST3 layer then misplaces the audio beyond the prepared size; the
    // processor's own handling of them is tested without that layer.)
    const int length = 48000 * 4;
    std::vector<int> clicks;
    for (int p = 300; p < length; p += 9600) // far enough apart for the retrigger bar to have gone
        clicks.push_back (p);
    const auto input = testsignals::clickTrain (2, length, clicks, 0.9f);

    auto plugin = loadBuiltPlugin (48000.0, 8192);
    ASSERT_NE (plugin, nullptr);
    plugin->setNonRealtime (true);
    plugin->prepareToPlay (48000.0, 8192);

    std::mt19937 rng (8);
    std::vector<int64_t> onsets;
    juce::AudioBuffer<float> block (2, 8192);
    juce::MidiBuffer midi;
    int pos = 0;
    while (pos < length)
    {
        const int choice = (int) (rng() % 10);
        int n = choice == 0 ? 0 : choice == 1 ? 1 : (int) (rng() % 8193);
        n = std::min (n, length - pos);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        midi.clear();
        plugin->processBlock (block, midi);
        ASSERT_TRUE (testsignals::allFinite (block));
        for (const auto m : midi)
            if (m.getMessage().isNoteOn())
                onsets.push_back (pos + m.samplePosition);
        pos += n;
    }
    plugin->releaseResources();

    ASSERT_EQ (onsets.size(), clicks.size());
    for (size_t k = 0; k < clicks.size(); ++k)
        EXPECT_EQ (onsets[k], clicks[k] + 96) << k;
}

TEST (HostTorture, AutomationEveryBlockLayoutsAndBypass)
{
    auto plugin = loadBuiltPlugin (48000.0, 1024);
    ASSERT_NE (plugin, nullptr);
    std::mt19937 rng (99);
    const auto& params = plugin->getParameters();

    const std::pair<int, int> layouts[] = { { 2, 0 }, { 1, 0 }, { 2, 1 }, { 1, 2 }, { 2, 2 }, { 1, 1 } };
    juce::Random noise (4);
    const auto incoming = juce::MidiMessage::noteOn (1, 38, (juce::uint8) 99);
    // One stream over every layout: notes still sounding at a re-prepare end in
    // the first block after it.
    std::vector<testsignals::MidiEvent> sent;
    int64_t pos = 0;
    for (const auto& [mainCh, sideCh] : layouts)
    {
        SCOPED_TRACE (std::to_string (mainCh) + "/" + std::to_string (sideCh));
        plugin->releaseResources();
        ASSERT_TRUE (setLayout (*plugin, mainCh, sideCh));
        plugin->prepareToPlay (48000.0, 1024);
        const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> block (channels, 1024);
        juce::MidiBuffer midi;
        const auto sentBefore = sent.size();
        float loudest = 0.0f;
        for (int n = 0; n < 300; ++n)
        {
            for (auto* p : params)
                p->setValue ((float) (rng() % 1001) / 1000.0f);
            const int size = (int) (rng() % 1025);
            block.setSize (channels, size, false, false, true);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < size; ++i)
                    block.setSample (ch, i, i % 300 == 0 ? 0.9f : 0.01f * (noise.nextFloat() - 0.5f));
            midi.clear();
            midi.addEvent (incoming, 0);
            plugin->processBlock (block, midi);
            ASSERT_TRUE (testsignals::allFinite (block)) << "block " << n;
            loudest = std::max (loudest, block.getMagnitude (0, size));

            // What the plug-in sent of its own: the incoming note, when it
            // passed through rather than playing the sampler, is the host's.
            bool passedThrough = false;
            for (const auto m : midi)
            {
                const auto msg = m.getMessage();
                ASSERT_GE (m.samplePosition, 0);
                ASSERT_LT (m.samplePosition, std::max (size, 1));
                if (! passedThrough && m.samplePosition == 0 && msg.getRawDataSize() == 3
                    && std::memcmp (msg.getRawData(), incoming.getRawData(), 3) == 0)
                {
                    passedThrough = true;
                    continue;
                }
                if (msg.isNoteOnOrOff())
                    sent.push_back ({ pos + m.samplePosition, m.data[0], m.data[1], m.data[2] });
            }
            pos += size;
        }

        // The renders did their work: hits became notes and audio came out.
        EXPECT_GT (noteOnsIn (sent, sentBefore), 0);
        EXPECT_GT (loudest, 0.0f);
    }
    plugin->releaseResources();

    // The notes pair up as a receiver needs them, whatever note, channel,
    // bypass and layout did meanwhile.
    EXPECT_GE (pairNotes (sent).size(), 20u);
}

TEST (HostTorture, CreateAndDestroyInstancesWhileLoadsAreUnderWay)
{
    testsignals::TempFolder tmp;
    juce::AudioBuffer<float> audio (2, 96000 * 5);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (audio.getWritePointer (ch), 0.25f, audio.getNumSamples());
    const auto file = tmp.dir.getChildFile ("long.wav");
    ASSERT_TRUE (testsignals::writeWav (file, audio, 96000.0));

    std::unique_ptr<juce::XmlElement> state;
    {
        auto plugin = loadBuiltPlugin();
        ASSERT_NE (plugin, nullptr);
        state = readPluginStateXml (*plugin);
        ASSERT_NE (state, nullptr);
        for (auto* e : state->getChildByName ("TRIGGER_SAMPLES")->getChildIterator())
            e->setAttribute ("path", file.getFullPathName());
    }

    constexpr int cycles = 100;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const double rate = cycle % 2 == 0 ? 48000.0 : 44100.0;
        auto plugin = loadBuiltPlugin (rate, 2048);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (rate, 2048);
        ASSERT_TRUE (writePluginStateXml (*plugin, *state)); // eight loads start on the plug-in's message thread
        if (cycle % 4 == 0)
            pumpMessages (5);

        if (cycle == cycles - 1)
        {
            // The last instance is kept: it took every path, and once its
            // loads are over a hit plays the file, at the file's level.
            juce::String error;
            ASSERT_TRUE (setParameterFromText (*plugin, "sampler", "Replace", error)) << error;
            ASSERT_TRUE (setParameterFromText (*plugin, "velSens", "0", error)) << error;
            ASSERT_TRUE (testsignals::runMessagesUntil ([&]
            {
                const auto now = readPluginStateXml (*plugin);
                return now != nullptr && now->getChildByName ("TRIGGER_SAMPLES")->isEquivalentTo (state->getChildByName ("TRIGGER_SAMPLES"), false);
            }));

            juce::AudioBuffer<float> block (2, 2048);
            juce::MidiBuffer midi;
            const bool played = testsignals::runMessagesUntil ([&]
            {
                block.clear();
                block.setSample (0, 100, 0.9f);
                block.setSample (1, 100, 0.9f);
                midi.clear();
                plugin->processBlock (block, midi);
                return block.getMagnitude (0, 200, 1800) > 0.0f;
            });
            ASSERT_TRUE (played);
            EXPECT_NEAR (block.getSample (0, 300), 0.25f, 1.0e-4f);
            EXPECT_NEAR (block.getSample (1, 2000), 0.25f, 1.0e-4f);
        }
        plugin->releaseResources();
    }
}
