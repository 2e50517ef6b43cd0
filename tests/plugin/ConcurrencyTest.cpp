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

    std::atomic<bool> done { false }, audioStarted { false };
    std::atomic<int> operations { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        // Runs until both sides have done a fair amount of work at the same
        // time, slots played included: how many hits find a loaded slot depends
        // on how fast loads come back (slower under Wine), so that is waited
        // for, within a deadline, rather than assumed of a number of blocks.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (30);
        for (int n = 0; n < 3000 || operations.load() < 300
                        || (p.slotTriggerCount.load() <= 100 && std::chrono::steady_clock::now() < deadline);
             ++n)
        {
            block.clear();
            if (n % 9 == 0)
                block.setSample (0, 17, 0.9f);
            midi.clear();
            midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) (1 + (n * 37) % 127)), n % 256);
            p.processBlock (block, midi);
            audioStarted = true;
        }
        done = true;
    });

    // What each slot must hold once the last loads are in: the file asked for
    // last, or nothing after a clear. A late load result that overtook a later
    // request, or one installed after a clear, shows here.
    std::vector<juce::String> lastAsked;
    for (int s = 0; s < kNumSlots; ++s)
        lastAsked.push_back (files[(size_t) s % files.size()].getFullPathName());
    std::vector<float> lastTune ((size_t) kNumSlots, 0.0f);

    // A new thread can take a while to be scheduled (a second under Wine): had
    // the changes begun at once, thousands of loads and clears would be queued
    // before the first block, and the audio thread would play slots emptied by
    // a backlog no user could make.
    while (! audioStarted.load())
        std::this_thread::yield();

    std::mt19937 rng (5);
    while (! done.load())
    {
        const int slot = (int) (rng() % kNumSlots);
        switch (rng() % 8)
        {
            case 0: case 1: case 2:
            {
                const auto& file = files[rng() % files.size()];
                p.loadSample (slot, file);
                lastAsked[(size_t) slot] = file.getFullPathName();
                break;
            }
            case 3: p.clearSlot (slot); lastAsked[(size_t) slot] = {}; break;
            case 4: case 5:
                lastTune[(size_t) slot] = (float) (rng() % 25) - 12.0f;
                p.setSlotTuneSemitones (slot, lastTune[(size_t) slot]);
                break;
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
    EXPECT_GT (p.slotTriggerCount.load(), 100) << "hits " << p.hitCount.load() << " blocks " << p.blockCounter.load()
                                                << " sampler " << h.get (ParamIds::sampler) << " midiIn " << h.get (ParamIds::midiIn);

    // The message thread's view of each slot and the audio thread's: a note
    // that only slot s takes plays exactly when the slot holds a sample.
    for (int s = 0; s < kNumSlots; ++s)
        p.setSlotVelocityRange (s, 10 + s, 10 + s);
    for (int s = 0; s < kNumSlots; ++s)
    {
        SCOPED_TRACE ("slot " + std::to_string (s));
        const auto info = p.getSlotInfo (s);
        const bool holdsOne = lastAsked[(size_t) s].isNotEmpty();
        EXPECT_EQ (info.path, lastAsked[(size_t) s]);
        EXPECT_EQ (info.loaded, holdsOne) << info.error;
        EXPECT_EQ (p.slotTuneSemitones[(size_t) s].load(), lastTune[(size_t) s]);

        const int before = p.slotTriggerCount.load();
        juce::AudioBuffer<float> block (2, 256);
        block.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) (10 + s)), 0);
        p.processBlock (block, midi);
        EXPECT_EQ (p.slotTriggerCount.load() - before, holdsOne ? 1 : 0);
    }
}
