#include "plugin/SlotFixture.h"

#include <random>

using testsignals::TempFolder;

// Meant for the ThreadSanitizer and AddressSanitizer builds: the message thread
// loads, replaces and clears slots and frees retired samples while the audio
// thread plays hits and MIDI notes on them.
TEST (Concurrency, SlotsChangeWhileTheAudioThreadPlaysThem)
{
    TempFolder tmp;
    std::vector<juce::File> files;
    for (int k = 0; k < 4; ++k)
        files.push_back (writeConstantWav (tmp.dir.getChildFile ("s" + juce::String (k) + ".wav"), 1 + k % 2,
                                           300 + 500 * k, 0.1f * (float) (k + 1), 48000.0));

    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 256);
    h.set (ParamIds::sampler, 1.0f);
    h.set (ParamIds::midiIn, 2.0f);
    h.set (ParamIds::choke, 1.0f);
    for (int s = 0; s < kNumSlots; ++s)
        p.loadSample (s, files[(size_t) s % files.size()]);
    ASSERT_TRUE (settleLoads (p));

    std::atomic<bool> done { false };
    std::atomic<int> operations { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        // Runs until both sides have done a fair amount of work at the same time.
        for (int n = 0; n < 3000 || operations.load() < 300; ++n)
        {
            block.clear();
            if (n % 9 == 0)
                block.setSample (0, 17, 0.9f);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) (1 + (n * 37) % 127)), n % 256);
            p.processBlock (block, midi);
        }
        done = true;
    });

    std::mt19937 rng (5);
    while (! done.load())
    {
        const int slot = (int) (rng() % kNumSlots);
        switch (rng() % 8)
        {
            case 0: case 1: case 2: p.loadSample (slot, files[rng() % files.size()]); break;
            case 3: p.clearSlot (slot); break;
            case 4: case 5: p.setSlotTuneSemitones (slot, (float) (rng() % 25) - 12.0f); break;
            default: p.setSlotVelocityRange (slot, (int) (rng() % 64), 64 + (int) (rng() % 64)); break;
        }
        p.handleUpdateNowIfNeeded();
        p.releaseRetiredSamples (juce::Time::getMillisecondCounter() + 60000); // as if every sample were old
        ++operations;
        // A user's pace, give or take: loader threads need the cores too.
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audio.join();
    ASSERT_TRUE (settleLoads (p));
    EXPECT_GE (operations.load(), 300);
    EXPECT_GT (p.slotTriggerCount.load(), 100) << "hits " << p.hitCount.load() << " blocks " << p.blockCounter.load()
                                                << " sampler " << h.get (ParamIds::sampler) << " midiIn " << h.get (ParamIds::midiIn);
}
