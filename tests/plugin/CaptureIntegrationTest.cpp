#include "plugin/SlotFixture.h"

#include "common/LoopingThread.h"
#include "common/WaitFor.h"
#include "host/PluginHost.h"

using testsignals::TempFolder;

namespace
{
juce::AudioBuffer<float> hits (int length, const std::vector<std::pair<int, float>>& at)
{
    return testsignals::snareHits (length, at, 9);
}
} // namespace

TEST (CaptureIntegration, RecordsThroughTheBlockLoopAndExportsOnTheHostTimeline)
{
    TempFolder tmp;
    ProcessorHarness h;
    auto& p = *h.proc;
    tolvane::host::OfflinePlayHead head;
    head.bpm = 90.0;
    head.startPpq = 16.0; // bar 5 in 4/4
    head.sampleRate = 48000.0;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    p.setRecording (true);

    // Hits at 1 s, 1.5 s and 2 s into playback, in blocks that follow the transport.
    const auto input = hits (48000 * 3, { { 48000, 0.8f }, { 72000, 0.4f }, { 96000, 0.9f } });
    juce::AudioBuffer<float> block (2, 480);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < input.getNumSamples(); pos += 480)
    {
        head.samplePosition = pos;
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, 480);
        midi.clear();
        p.processBlock (block, midi);
    }
    p.setPlayHead (nullptr);

    EXPECT_EQ (p.getCaptureStore().recordedHitCount.load(), 3);
    EXPECT_EQ (p.getCaptureStore().takeCount.load(), 3);

    const auto exported = p.exportMidi ("", tmp.dir.getFullPathName());
    ASSERT_TRUE (exported.file.isNotEmpty()) << exported.message;
    EXPECT_EQ (exported.bar, 5);
    EXPECT_EQ (exported.notesWritten, 3);

    juce::MidiFile smf;
    juce::FileInputStream in ((juce::File (exported.file)));
    ASSERT_TRUE (smf.readFrom (in));
    ASSERT_EQ (smf.getNumTracks(), 1);
    EXPECT_EQ (smf.getTimeFormat(), 960);
    std::vector<double> onTicks;
    for (const auto* e : *smf.getTrack (0))
        if (e->message.isNoteOn())
            onTicks.push_back (e->message.getTimeStamp());
    // One second at 90 bpm is 1.5 quarters: the first hit sits at 17.5, that is
    // 1.5 quarters (1440 ticks) into bar 5, counted from its onset.
    ASSERT_EQ (onTicks.size(), 3u);
    EXPECT_NEAR (onTicks[0], 1440.0, 2.0);
    EXPECT_NEAR (onTicks[1] - onTicks[0], 720.0, 2.0);
    EXPECT_NEAR (onTicks[2] - onTicks[0], 1440.0, 2.0);

    // A host that automates a NaN into Note Length gets the default length in
    // the file, as the block loop does, not one-tick notes.
    auto noteLengths = [] (const juce::String& path)
    {
        juce::MidiFile file;
        juce::FileInputStream stream ((juce::File (path)));
        EXPECT_TRUE (file.readFrom (stream, false));
        std::vector<double> on, lengths;
        for (const auto* e : *file.getTrack (0))
        {
            if (e->message.isNoteOn())
                on.push_back (e->message.getTimeStamp());
            else if (e->message.isNoteOff())
                lengths.push_back (e->message.getTimeStamp() - on[lengths.size()]);
        }
        return lengths;
    };
    p.apvts.getRawParameterValue (ParamIds::noteLen)->store (std::numeric_limits<float>::quiet_NaN());
    TempFolder other;
    const auto withNaN = p.exportMidi ("", other.dir.getFullPathName());
    ASSERT_TRUE (withNaN.file.isNotEmpty()) << withNaN.message;
    EXPECT_EQ (noteLengths (withNaN.file), (std::vector<double> { 120.0, 120.0, 120.0 })); // 40 ms is below the eighth-quarter floor
    EXPECT_EQ (noteLengths (withNaN.file), noteLengths (exported.file));
    p.apvts.getRawParameterValue (ParamIds::noteLen)->store (40.0f);

    // The same recording becomes a sample set that loads straight back into the slots.
    p.setSlotGainDb (0, -6.0f);
    p.setSlotTuneSemitones (3, 5.0f);
    const auto set = p.createSamples ("Caja", 3, 1, tmp.dir.getFullPathName());
    EXPECT_EQ (set.samplesWritten, 3) << set.message;
    ASSERT_TRUE (settleLoads (p));
    int loaded = 0;
    for (int s = 0; s < kNumSlots; ++s)
    {
        loaded += p.getSlotInfo (s).loaded ? 1 : 0;
        EXPECT_EQ (p.slotGainDb[(size_t) s].load(), 0.0f);
        EXPECT_EQ (p.slotTuneSemitones[(size_t) s].load(), 0.0f);
    }
    EXPECT_EQ (loaded, 3);
}

TEST (CaptureIntegration, RecordingWhileTheMessageThreadStopsReadsAndClears)
{
    // Meant for the ThreadSanitizer build: the audio thread records while the
    // message thread arms, stops, reads and clears.
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 256);
    // However slowly the audio thread runs, every stop must see it move on:
    // the store's limit becomes the test's deadline, and each stop checks that
    // two blocks began before it returned.
    const_cast<CaptureStore&> (p.getCaptureStore()).waitLimitMs = testsignals::defaultDeadlineMs;
    const auto input = hits (48000, { { 1000, 0.8f }, { 9000, 0.5f }, { 17000, 0.7f }, { 30000, 0.9f } });

    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    LoopingThread audio ([&]
    {
        for (int pos = 0; pos + 256 <= input.getNumSamples(); pos += 256)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input, ch, pos, 256);
            midi.clear();
            p.processBlock (block, midi);
        }
    });

    // Each recording lasts 100 blocks, longer than the widest gap between two
    // hits (74 blocks), so every one of them ends with at least one take; the
    // take still open when it stops is closed by the next block.
    std::vector<int> velocities;
    for (int cycle = 0; cycle < 20; ++cycle)
    {
        SCOPED_TRACE (cycle);
        p.setRecording (true);
        const int start = p.blockCounter.load();
        ASSERT_TRUE (testsignals::waitFor ([&] { return p.blockCounter.load() - start >= 100; }));
        const int beforeStop = p.blockCounter.load();
        p.setRecording (false);
        ASSERT_GE (p.blockCounter.load() - beforeStop, 2);
        p.waitForAudioThread();
        p.takeVelocities (velocities);
        EXPECT_FALSE (velocities.empty());
        for (int v : velocities)
            EXPECT_TRUE (v >= 1 && v <= 127) << v;
        if (cycle % 3 == 2)
        {
            p.clearRecording();
            p.takeVelocities (velocities);
            EXPECT_TRUE (velocities.empty());
        }
    }
}
