#include "host/HostFixture.h"

#include "common/Signals.h"

#include <random>

using namespace tolvane::host;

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
    int renders = 0;
    for (const auto& [mainCh, sideCh] : layouts)
    {
        plugin->releaseResources();
        ASSERT_TRUE (setLayout (*plugin, mainCh, sideCh)) << mainCh << "/" << sideCh;
        plugin->prepareToPlay (48000.0, 1024);
        const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> block (channels, 1024);
        juce::MidiBuffer midi;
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
            midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 99), 0);
            plugin->processBlock (block, midi);
            ASSERT_TRUE (testsignals::allFinite (block)) << mainCh << "/" << sideCh << " block " << n;
            ++renders;
        }
    }
    plugin->releaseResources();
    EXPECT_EQ (renders, 1800);
}

TEST (HostTorture, CreateAndDestroyInstancesWhileLoadsAreUnderWay)
{
    testsignals::TempFolder tmp;
    juce::AudioBuffer<float> audio (2, 96000 * 5);
    audio.clear();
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

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        auto plugin = loadBuiltPlugin (cycle % 2 == 0 ? 48000.0 : 44100.0, 256);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (cycle % 2 == 0 ? 48000.0 : 44100.0, 256);
        writePluginStateXml (*plugin, *state); // eight loads start on the plug-in's message thread
        if (cycle % 4 == 0)
            pumpMessages (5);
        plugin->releaseResources();
    }
    SUCCEED();
}
