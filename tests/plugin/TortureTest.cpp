#include "common/MidiStreamCheck.h"
#include "plugin/AllocationCounter.h"
#include "plugin/SlotFixture.h"

#include <random>

using testsignals::MidiEvent;
using testsignals::TempFolder;

namespace
{
std::vector<int> everyNSamples (int length, int step, int first)
{
    std::vector<int> v;
    for (int p = first; p < length; p += step)
        v.push_back (p);
    return v;
}

juce::File sampleFile (const juce::File& dir)
{
    return writeConstantWav (dir.getChildFile ("hit.wav"), 2, 9600, 0.2f, 48000.0);
}
} // namespace

TEST (Torture, RateChangesMidStreamWithEverythingRunning)
{
    TempFolder tmp;
    ProcessorHarness h;
    auto& p = *h.proc;
    const auto file = sampleFile (tmp.dir);
    h.set (ParamIds::sampler, 1.0f);
    h.set (ParamIds::align, 1.0f);

    for (double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 192000.3, 48000.0 })
    {
        p.prepareToPlay (rate, 512);
        p.loadSample (0, file);
        ASSERT_TRUE (settleLoads (p));
        p.setRecording (true);
        p.calibrationCommand = 1;

        const int length = (int) rate; // one second, a click every 100 ms
        const auto clicks = everyNSamples (length, (int) (rate / 10), 100);
        std::vector<MidiEvent> midi;
        const auto out = h.run (testsignals::clickTrain (2, length, clicks, 0.9f),
                                testsignals::randomBlockSizes (length, 0, 2048, (uint32_t) rate), &midi);
        ASSERT_TRUE (testsignals::allFinite (out)) << rate;
        EXPECT_EQ (noteOnsOf (midi).size(), clicks.size()) << rate;
        EXPECT_EQ (p.getLatencySamples(), (int) nearestInteger (0.002 * rate)) << rate;
    }
    // The last rate change emptied the log; the last second's ten clicks are in it.
    EXPECT_EQ (p.getCaptureStore().recordedHitCount.load(), 10);
}

TEST (Torture, BlocksLargerThanPreparedLandOnTheExactSamples)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 64);
    const int length = 48000 * 3;
    const auto clicks = everyNSamples (length, 9600, 300);
    std::vector<MidiEvent> midi;
    const auto out = h.run (testsignals::clickTrain (2, length, clicks, 0.9f),
                            testsignals::randomBlockSizes (length, 0, 8192, 77), &midi);
    ASSERT_TRUE (testsignals::allFinite (out));
    const auto ons = noteOnsOf (midi);
    ASSERT_EQ (ons.size(), clicks.size());
    for (size_t k = 0; k < clicks.size(); ++k)
        EXPECT_EQ (ons[k].sample, clicks[k] + 96) << k;
}

TEST (Torture, EightInstancesInParallelWithMessageThreadWork)
{
    TempFolder tmp;
    const auto file = sampleFile (tmp.dir);
    constexpr int numInstances = 8;
    std::vector<std::unique_ptr<ProcessorHarness>> instances;
    for (int k = 0; k < numInstances; ++k)
    {
        instances.push_back (std::make_unique<ProcessorHarness>());
        instances.back()->proc->prepareToPlay (48000.0, 256);
        instances.back()->set (ParamIds::sampler, (float) (k % 3));
    }

    std::atomic<bool> stop { false };
    std::vector<std::thread> audio;
    std::vector<int> blocks ((size_t) numInstances, 0);
    for (int k = 0; k < numInstances; ++k)
        audio.emplace_back ([&, k]
        {
            auto& proc = *instances[(size_t) k]->proc;
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            midi.ensureSize (4096);
            // Stops ten blocks after a click, when its hit is surely out
            // (even with the longest fingerprint window), so the hits are
            // exactly the clicks.
            int n = 0;
            while (! stop.load() || n < 200 || n % 20 != 10)
            {
                block.clear();
                if (n % 20 == 0)
                    block.setSample (0, 10, 0.8f);
                midi.clear();
                proc.processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < 256; ++i)
                        if (! std::isfinite (block.getSample (ch, i)))
                            std::abort();
                ++n;
            }
            blocks[(size_t) k] = n;
        });

    // The message thread's side, round-robin over the instances.
    for (int round = 0; round < 3; ++round)
        for (int k = 0; k < numInstances; ++k)
        {
            auto& proc = *instances[(size_t) k]->proc;
            proc.loadSample (k % kNumSlots, file);
            proc.learnCommand = 1 + round % 3;
            proc.calibrationCommand = 1 + round % 2;
            proc.setRecording (true);
            proc.handleUpdateNowIfNeeded();
            juce::MemoryBlock state;
            proc.getStateInformation (state);
            proc.setRecording (false);
            proc.exportMidi ("t", tmp.dir.getFullPathName());
            proc.setStateInformation (state.getData(), (int) state.getSize());
            proc.clearSlot ((k + 1) % kNumSlots);
            proc.handleUpdateNowIfNeeded();
        }

    stop = true;
    for (auto& t : audio)
        t.join();
    for (auto& inst : instances)
        EXPECT_TRUE (settleLoads (*inst->proc));
    // Whatever the message thread did meanwhile, every block went through
    // and every click became one hit.
    for (int k = 0; k < numInstances; ++k)
    {
        const auto& proc = *instances[(size_t) k]->proc;
        const int n = blocks[(size_t) k];
        EXPECT_EQ (proc.blockCounter.load(), n) << "instance " << k;
        EXPECT_EQ (proc.hitCount.load(), (n + 19) / 20) << "instance " << k << " after " << n << " blocks";
    }
}

TEST (Torture, CreateAndDestroyWhileLoadsAreUnderWay)
{
    TempFolder tmp;
    const auto file = sampleFile (tmp.dir);
    constexpr int cycles = 100;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        auto p = std::make_unique<TolvaneTriggerProcessor>();
        p->prepareToPlay (cycle % 2 == 0 ? 48000.0 : 44100.0, 128);
        for (int s = 0; s < 3; ++s)
            p->loadSample (s, file);
        if (cycle % 3 == 0)
            p->handleUpdateNowIfNeeded();

        if (cycle == cycles - 1)
        {
            // The last one is kept until its loads are over: each slot is
            // loaded with the file or was never asked for, nothing half-way,
            // and nothing left over from the instances closed before it.
            ASSERT_TRUE (settleLoads (*p));
            for (int s = 0; s < kNumSlots; ++s)
            {
                SCOPED_TRACE (s);
                const auto info = p->getSlotInfo (s);
                EXPECT_FALSE (info.loading);
                EXPECT_EQ (info.loaded, s < 3);
                EXPECT_EQ (info.path, s < 3 ? file.getFullPathName() : juce::String());
                EXPECT_TRUE (info.error.isEmpty());
            }
            EXPECT_EQ (p->getRetiredSampleCount(), 0u);
        }
    }
}

TEST (Torture, TenMinutesOfHitsStayBoundedAndDeterministic)
{
    // What the processor holds can only grow through the heap calls it makes
    // while processing; those are counted on the processing thread alone, so
    // the test's own growing list of events is not in the figure.
    struct Figures
    {
        long allocations = 0, frees = 0;
        int mostPending = 0;
    };
    auto render = [] (std::vector<MidiEvent>& midi, Figures& f)
    {
        ProcessorHarness h;
        auto& p = *h.proc;
        p.prepareToPlay (48000.0, 512);
        h.set (ParamIds::noteLen, 500.0f);
        h.set (ParamIds::retrigger, 20.0f);

        // One second of hits every 50 ms, played six hundred times. The note
        // moves on with every hit over twelve keys, so the 500 ms notes overlap
        // on different keys: ten at a time are pending.
        constexpr int spacing = 2400, first = 7;
        const auto second = testsignals::clickTrain (2, 48000, everyNSamples (48000, spacing, first), 0.9f);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer buffer;
        buffer.ensureSize (8192);
        int64_t pos = 0;
        for (int s = 0; s < 600; ++s)
        {
            for (int i = 0; i < 48000; i += 512)
            {
                const int n = std::min (512, 48000 - i);
                const int hit = (i - first + spacing - 1) / spacing; // the one hit a block can hold
                if (first + hit * spacing < i + n)
                    h.set (ParamIds::note, (float) (40 + (s * 20 + hit) % 12));
                block.setSize (2, n, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    block.copyFrom (ch, 0, second, ch, i, n);
                buffer.clear();
                {
                    alloccount::Scope scope;
                    p.processBlock (block, buffer);
                    f.allocations += scope.counts().allocations;
                    f.frees += scope.counts().frees;
                }
                for (const auto m : buffer)
                    midi.push_back ({ pos + m.samplePosition, m.data[0], m.data[1], m.data[2] });
                f.mostPending = std::max (f.mostPending, (int) p.getPendingNoteOffCount());
                pos += n;
            }
        }
        EXPECT_EQ (p.hitCount.load(), 600 * 20);
        EXPECT_EQ (p.blockCounter.load(), 600 * 94);
    };

    std::vector<MidiEvent> first, second;
    Figures a, b;
    render (first, a);
    render (second, b);

    for (const auto* f : { &a, &b })
    {
        EXPECT_EQ (f->allocations, 0); // nothing creeps in over ten minutes
        EXPECT_EQ (f->frees, 0);
        EXPECT_EQ (f->mostPending, 10); // bounded by the note length, not by the running time
    }
    EXPECT_EQ (a.mostPending, b.mostPending);
    ASSERT_EQ (first.size(), second.size());
    expectValidMidiStream (first);
    EXPECT_EQ (noteOnsOf (first).size(), (size_t) (600 * 20));
    EXPECT_EQ (noteOffsOf (first).size(), (size_t) (600 * 20 - 10)); // the last ten still sound at the end
    for (size_t i = 0; i < first.size(); ++i)
    {
        ASSERT_EQ (first[i].sample, second[i].sample) << i;
        ASSERT_EQ (first[i].status, second[i].status) << i;
        ASSERT_EQ (first[i].data1, second[i].data1) << i;
        ASSERT_EQ (first[i].data2, second[i].data2) << i;
    }
}
