#include "common/MidiStreamCheck.h"
#include "plugin/AllocationCounter.h"
#include "plugin/ProcessorFixture.h"

#include <random>

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorFrees)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 4096);

    // Hits every 50 ms on both buses, incoming MIDI notes and controllers,
    // parameters moving between blocks, bypass toggled, learn and calibration
    // commands, the monitor queue left to fill, blocks of 0..4096.
    const int total = 48000 * 24;
    std::vector<int> clicks;
    for (int p = 500; p < total; p += 2400)
        clicks.push_back (p);
    const auto input = testsignals::clickTrain (2, total, clicks, 0.8f);

    juce::AudioBuffer<float> block (2, 4096);
    juce::MidiBuffer midi;
    midi.ensureSize (2048);
    std::mt19937 rng (3);
    std::uniform_int_distribution<int> sizes (0, 4096);

    long allocations = 0, frees = 0;
    int midiBytes = 0;
    int pos = 0, blocks = 0, hitsBefore = h.proc->hitCount.load();
    while (pos < total)
    {
        const int n = std::min (sizes (rng), total - pos);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        // The host's MIDI buffer, kept from block to block and refilled as the
        // framework's plug-in wrappers do: sometimes a few events, sometimes
        // dense streams of several kilobytes, more than the plug-in reserves
        // for the MIDI it passes on.
        midi.clear();
        const int spacing = blocks % 4 == 0 ? 1 : 97;
        for (int k = 0; k < n; k += spacing)
        {
            midi.addEvent (juce::MidiMessage::noteOn (10, 38, (juce::uint8) 100), k);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), k);
        }
        midiBytes = std::max (midiBytes, (int) midi.data.size());

        // Automation between blocks, as a host would deliver it.
        h.set (ParamIds::midiIn, (float) (blocks % 3));
        h.set (ParamIds::sampler, (float) ((blocks / 3) % 3));
        h.set (ParamIds::lowCut, 40.0f + (float) (blocks % 7) * 30.0f);
        h.set (ParamIds::fingerprint, (float) (blocks % 2));
        h.set (ParamIds::bypass, blocks % 11 == 10 ? 1.0f : 0.0f);
        h.set (ParamIds::noteLen, 5.0f + (float) (blocks % 5) * 100.0f);

        // Editor commands: learning started, closed, cleared; calibration
        // started and cancelled; sometimes left to run to its end.
        if (blocks % 9 == 0)
            h.proc->learnCommand = 1 + (blocks / 9) % 3;
        if (blocks % 200 == 0)
            h.proc->calibrationCommand = 1;
        if (blocks % 200 == 190 && blocks > 400)
            h.proc->calibrationCommand = 2;

        {
            alloccount::Scope scope;
            h.proc->processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
        }
        pos += n;
        ++blocks;
    }

    EXPECT_GT (h.proc->hitCount.load() - hitsBefore, 20);

    // The paths above really ran: a fingerprint was measured, a calibration
    // finished, and the queue filled up and dropped columns.
    EXPECT_TRUE (h.proc->lastProfileValid.load());
    static_cast<juce::Timer&> (*h.proc).timerCallback();
    EXPECT_TRUE (h.proc->calibrationResult.valid);
    std::vector<ScopeColumn> columns (8192);
    EXPECT_EQ (h.proc->readScopeColumns (columns.data(), 8192), 4095);
    EXPECT_GT (midiBytes, 32768) << "the dense blocks must be larger than any reserve";
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
}

TEST (RealtimeSafety, CounterSeesEveryWayOfAllocating)
{
    // The instrument itself must work, or the tests around it prove nothing:
    // operator new, the C allocator, and the framework's containers, which
    // grow through realloc.
    struct Case
    {
        const char* what;
        std::function<void()> allocateAndRelease;
    };
    const std::vector<Case> cases {
        { "new and delete", []
          {
              auto* p = new int (3);
              asm volatile ("" : : "g"(p) : "memory"); // keep the pair from being elided
              delete p;
          } },
        { "malloc, realloc and free", []
          {
              void* p = std::malloc (16);
              asm volatile ("" : : "g"(p) : "memory");
              p = std::realloc (p, 1 << 20);
              asm volatile ("" : : "g"(p) : "memory");
              std::free (p);
          } },
        { "a MidiBuffer that grows", []
          {
              juce::MidiBuffer midi;
              for (int i = 0; i < 200; ++i)
                  midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 100), i);
          } },
        { "an AudioBuffer that grows", []
          {
              juce::AudioBuffer<float> b (2, 16);
              b.setSize (2, 4096, true, false, false);
          } },
    };
    for (const auto& c : cases)
    {
        alloccount::Scope scope;
        c.allocateAndRelease();
        EXPECT_GE (scope.counts().allocations, 1) << c.what;
        EXPECT_GE (scope.counts().frees, 1) << c.what;
    }

    alloccount::Scope scope;
    juce::CriticalSection lock;
    {
        const juce::ScopedLock sl (lock);
    }
    if (alloccount::Scope::countsLocks())
    {
        EXPECT_EQ (scope.counts().blockingLocks, 1);
    }
}

TEST (RealtimeSafety, FullScenarioNeitherAllocatesFreesNorBlocks)
{
    testsignals::TempFolder tmp;
    ProcessorHarness h;
    auto& p = *h.proc;

    // Voices on every slot, choke, MIDI IN, recording, learning and calibration,
    // hits dense enough that all sixteen voices are taken and stolen.
    std::vector<juce::File> files;
    for (int k = 0; k < 3; ++k)
    {
        juce::AudioBuffer<float> b (2, 48000);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), 0.05f * (float) (k + 1), 48000);
        files.push_back (tmp.dir.getChildFile ("s" + juce::String (k) + ".wav"));
        ASSERT_TRUE (testsignals::writeWav (files.back(), b, 48000.0, 32));
    }

    long allocations = 0, frees = 0, locks = 0;
    int hits = 0;
    for (double rate : { 48000.0, 44100.0, 96000.0 })
    {
        // Outside the audio callback: preparing, loading and arming may allocate.
        p.prepareToPlay (rate, 1024);
        for (int s = 0; s < kNumSlots; ++s)
            p.loadSample (s, files[(size_t) s % files.size()]);
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < 10000)
        {
            p.handleUpdateNowIfNeeded();
            bool busy = false;
            for (int s = 0; s < kNumSlots; ++s)
                busy = busy || p.getSlotInfo (s).loading;
            if (! busy)
                break;
            juce::Thread::sleep (1);
        }
        p.setRecording (true);
        h.set (ParamIds::sampler, 1.0f);
        h.set (ParamIds::midiIn, 1.0f);
        h.set (ParamIds::retrigger, 5.0f);
        h.set (ParamIds::align, 1.0f);
        p.learnCommand = 1;
        p.calibrationCommand = 1;

        juce::AudioBuffer<float> block (2, 1024);
        juce::MidiBuffer midi;
        midi.ensureSize (16384);
        std::mt19937 rng (17);
        for (int n = 0; n < 600; ++n)
        {
            const int size = (int) (rng() % 1025);
            block.setSize (2, size, false, false, true);
            block.clear();
            for (int i = 0; i < size; i += 373)
                block.setSample (0, i, 0.3f + 0.6f * (float) (rng() % 100) / 100.0f);
            midi.clear();
            if (size > 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) (1 + rng() % 127)), (int) (rng() % (unsigned) size));
            h.set (ParamIds::choke, (float) (n % 2));
            h.set (ParamIds::fingerprint, (float) ((n / 50) % 2));
            if (n == 300)
                p.learnCommand = 2;

            alloccount::Scope scope;
            p.processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
            locks += scope.counts().blockingLocks;
        }
        hits += p.hitCount.load();
        p.setRecording (false);
    }

    EXPECT_GT (hits, 100);
    EXPECT_GT (p.slotTriggerCount.load(), 100);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    if (alloccount::Scope::countsLocks())
    {
        EXPECT_EQ (locks, 0);
    }
}

TEST (RealtimeSafety, ManyNotesPendingOnDifferentKeysNeitherAllocateNorFree)
{
    // Hits as close as the shortest retrigger time and its decaying bar let
    // equal clicks through, each on a key and channel of its own, with the
    // longest note: sixty note-offs wait at once, for seconds on end, and none
    // of it touches the heap.
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 1024);
    h.set (ParamIds::retrigger, 5.0f);
    h.set (ParamIds::noteLen, 500.0f);

    constexpr int spacing = 400; // one hit per block
    juce::AudioBuffer<float> block (2, spacing);
    juce::MidiBuffer midi;
    midi.ensureSize (16384);
    long allocations = 0, frees = 0, locks = 0;
    int mostPending = 0;
    std::vector<testsignals::MidiEvent> sent;
    for (int hit = 0; hit < 48000 * 4 / spacing; ++hit)
    {
        h.set (ParamIds::note, (float) (20 + hit % 100));
        h.set (ParamIds::channel, (float) (1 + hit % 16));
        block.clear();
        block.setSample (0, 10, 0.9f);
        block.setSample (1, 10, 0.9f);
        midi.clear();
        {
            alloccount::Scope scope;
            p.processBlock (block, midi);
            allocations += scope.counts().allocations;
            frees += scope.counts().frees;
            locks += scope.counts().blockingLocks;
        }
        mostPending = std::max (mostPending, (int) p.getPendingNoteOffCount());
        for (const auto m : midi)
            sent.push_back ({ (int64_t) hit * spacing + m.samplePosition, m.data[0], m.data[1], m.data[2] });
    }

    EXPECT_EQ (p.hitCount.load(), 48000 * 4 / spacing);
    EXPECT_EQ (mostPending, 24000 / spacing);
    expectValidMidiStream (sent);
    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);
    if (alloccount::Scope::countsLocks())
    {
        EXPECT_EQ (locks, 0);
    }
}
