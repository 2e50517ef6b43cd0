#include "common/MidiStreamCheck.h"
#include "plugin/SlotFixture.h"

using testsignals::TempFolder;

TEST (Slots, LoadReplaceClearAndErrors)
{
    TempFolder tmp;
    const auto a = writeConstantWav (tmp.dir.getChildFile ("A.wav"), 1, 4800, 0.25f, 48000.0);
    const auto b = writeConstantWav (tmp.dir.getChildFile ("Kick B.wav"), 2, 2400, 0.5f, 48000.0);
    const auto text = tmp.dir.getChildFile ("text.wav");
    text.replaceWithText ("plain words");

    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);

    // A then B into one slot: only B is installed, whichever decode finishes first.
    p.loadSample (3, a);
    p.loadSample (3, b);
    EXPECT_TRUE (p.getSlotInfo (3).loading);
    EXPECT_EQ (p.getSlotInfo (3).name, "Kick B");
    ASSERT_TRUE (settleLoads (p));
    auto info = p.getSlotInfo (3);
    EXPECT_TRUE (info.loaded);
    EXPECT_FALSE (info.loading);
    EXPECT_EQ (info.path, b.getFullPathName());
    EXPECT_TRUE (info.error.isEmpty());

    // A stale result arriving late (the load of A finishing last) is dropped.
    p.deliverLoadResult ({ 3, 1, std::make_shared<TriggerSample>(), {} });
    p.handleUpdateNowIfNeeded();
    EXPECT_EQ (p.getSlotInfo (3).path, b.getFullPathName());
    EXPECT_EQ (p.getRetiredSampleCount(), 0u);

    // A failed load on a loaded slot empties it, retires the old sample and shows the error.
    p.loadSample (3, text);
    ASSERT_TRUE (settleLoads (p));
    info = p.getSlotInfo (3);
    EXPECT_FALSE (info.loaded);
    EXPECT_EQ (info.error, "Formato no soportado");
    EXPECT_EQ (info.name, "text");
    EXPECT_EQ (p.getRetiredSampleCount(), 1u);

    p.loadSample (4, tmp.dir);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_EQ (p.getSlotInfo (4).error, "No existe el archivo");

    // Clear while a load is under way: the slot stays empty when it finishes.
    // (Clearing ends the slot's loading at once, so the test waits for the
    // load's own result to have been taken.)
    const int handled = p.getLoadResultsHandled();
    p.loadSample (5, a);
    p.clearSlot (5);
    ASSERT_TRUE (testsignals::waitFor ([&] { p.handleUpdateNowIfNeeded(); return p.getLoadResultsHandled() > handled; }));
    EXPECT_EQ (p.getLoadResultsHandled(), handled + 1);
    info = p.getSlotInfo (5);
    EXPECT_FALSE (info.loaded || info.loading);
    EXPECT_TRUE (info.path.isEmpty() && info.name.isEmpty() && info.error.isEmpty());

    // Slot numbers outside 0..7 are clamped.
    p.loadSample (42, a);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_TRUE (p.getSlotInfo (7).loaded);
}

TEST (Slots, SettersClamp)
{
    TolvaneTriggerProcessor p;
    struct Case
    {
        int lo, hi, expectedLo, expectedHi;
    };
    for (const auto& c : { Case { 100, 20, 20, 100 }, Case { 0, 300, 1, 127 }, Case { -5, -9, 1, 1 }, Case { 64, 64, 64, 64 } })
    {
        p.setSlotVelocityRange (2, c.lo, c.hi);
        EXPECT_EQ (p.slotVelLo[2].load(), c.expectedLo);
        EXPECT_EQ (p.slotVelHi[2].load(), c.expectedHi);
    }
    p.setSlotGainDb (-3, 40.0f);
    EXPECT_EQ (p.slotGainDb[0].load(), 12.0f);
    p.setSlotGainDb (9, -100.0f);
    EXPECT_EQ (p.slotGainDb[7].load(), -24.0f);
    p.setSlotTuneSemitones (1, -20.0f);
    EXPECT_EQ (p.slotTuneSemitones[1].load(), -12.0f);
    p.setSlotTuneSemitones (1, std::nanf (""));
    EXPECT_EQ (p.slotTuneSemitones[1].load(), 0.0f);
}

TEST (Slots, RateChangeReloadsEverySlotWhoseFileExists)
{
    TempFolder tmp;
    const auto a = writeConstantWav (tmp.dir.getChildFile ("a.wav"), 1, 44100, 0.1f, 44100.0);
    const auto gone = writeConstantWav (tmp.dir.getChildFile ("gone.wav"), 1, 44100, 0.1f, 44100.0);

    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (44100.0, 512);
    p.loadSample (0, a);
    p.loadSample (1, gone);
    ASSERT_TRUE (settleLoads (p));
    gone.deleteFile();

    // 0.3 Hz: nothing reloads.
    p.prepareToPlay (44100.3, 512);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_EQ (p.getRetiredSampleCount(), 0u);

    // 44.1 -> 48 kHz: slot 0 reloads at the new rate; slot 1 keeps what it holds.
    // (A reload can finish before the update that started it returns, so only
    // the outcome is checked: the old version of slot 0 is retired.)
    p.prepareToPlay (48000.0, 512);
    p.handleUpdateNowIfNeeded();
    EXPECT_FALSE (p.getSlotInfo (1).loading);
    ASSERT_TRUE (settleLoads (p));
    EXPECT_TRUE (p.getSlotInfo (0).loaded);
    EXPECT_TRUE (p.getSlotInfo (1).loaded);
    EXPECT_EQ (p.getRetiredSampleCount(), 1u); // the 44.1 kHz version of slot 0
}

TEST (Slots, ClosingDuringALongLoadNeitherCrashesNorInstalls)
{
    TempFolder tmp;
    // Long enough that decoding is still running when the processor goes.
    const auto big = writeConstantWav (tmp.dir.getChildFile ("big.wav"), 2, 96000 * 10, 0.2f, 96000.0);
    const auto small = writeConstantWav (tmp.dir.getChildFile ("small.wav"), 1, 4800, 0.5f, 48000.0);
    const auto missing = tmp.dir.getChildFile ("missing.wav");
    // Whether a load is still decoding when the processor goes is up to the
    // loader threads: a machine with cores to spare (or a loaded one that
    // leaves this thread waiting) may finish one first. Rounds go on until
    // five closes came while loads were under way.
    int closedDuringLoads = 0;
    for (int round = 0; round < 100 && closedDuringLoads < 5; ++round)
    {
        auto p = std::make_unique<TolvaneTriggerProcessor>();
        p->prepareToPlay (44100.0, 512);
        for (int s = 0; s < kNumSlots; ++s)
            p->loadSample (s, big);
        p->handleUpdateNowIfNeeded();
        if (p->getLoadsInFlight() > 0)
            ++closedDuringLoads;
        p.reset();
    }
    EXPECT_EQ (closedDuringLoads, 5) << "the loads had finished before the processor closed, every time";

    // The next instance (most likely built where the last one was) holds only
    // what it loaded itself: no late result of the closed ones, and every slot
    // either loaded, or empty with its error, nothing in between.
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);
    h.set (ParamIds::sampler, 2.0f);
    h.set (ParamIds::velSens, 0.0f);
    p.loadSample (1, small);
    p.loadSample (2, missing);
    ASSERT_TRUE (settleLoads (p));
    for (int s = 0; s < kNumSlots; ++s)
    {
        SCOPED_TRACE (s);
        const auto info = p.getSlotInfo (s);
        EXPECT_FALSE (info.loading);
        EXPECT_EQ (info.loaded, s == 1);
        EXPECT_EQ (info.path, s == 1 ? small.getFullPathName() : s == 2 ? missing.getFullPathName() : juce::String());
        EXPECT_EQ (info.error, s == 2 ? juce::String ("No existe el archivo") : juce::String());
    }

    // A hit plays the small sample: its level, and silence once its 4800 samples are over.
    const auto out = h.run (testsignals::clickTrain (2, 9600, { 100 }, 0.9f), { 512, 9600 - 512 });
    EXPECT_FLOAT_EQ (out.getSample (0, 196 + 10), 0.5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 196 + 4700), 0.5f);
    EXPECT_EQ (out.getMagnitude (0, 196 + 4800, 9600 - 196 - 4800), 0.0f);
}

TEST (Slots, AHitInABlockThatFindsTheSampleLockTakenSendsItsNoteAndStartsNoVoice)
{
    // Three hits with a one-second sample on Reinforce; the block of the
    // second meets the lock held, as when the message thread swaps a sample
    // at that moment. Its note goes out, it starts no voice, the voice already
    // sounding plays on, and the next block is back to normal.
    TempFolder tmp;
    const auto file = writeConstantWav (tmp.dir.getChildFile ("long.wav"), 1, 48000, 0.25f, 48000.0);
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);
    h.set (ParamIds::sampler, 1.0f);
    h.set (ParamIds::velSens, 0.0f);
    p.loadSample (0, file);
    ASSERT_TRUE (settleLoads (p));

    const std::vector<int> clicks { 1000, 20000, 40000 };
    const int length = 60000;
    const auto input = testsignals::clickTrain (2, length, clicks, 0.9f);
    const int lockedBlockStart = (20096 / 512) * 512;

    juce::AudioBuffer<float> out (2, length), block (2, 512);
    std::vector<testsignals::MidiEvent> midi;
    juce::MidiBuffer buffer;
    for (int pos = 0; pos < length; pos += 512)
    {
        const int n = std::min (512, length - pos);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, input, ch, pos, n);
        buffer.clear();
        if (pos == lockedBlockStart)
        {
            const juce::SpinLock::ScopedLockType held (p.getSampleLock());
            p.processBlock (block, buffer);
        }
        else
            p.processBlock (block, buffer);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, block, ch, 0, n);
        for (const auto m : buffer)
            midi.push_back ({ pos + m.samplePosition, m.data[0], m.data[1], m.data[2] });
    }

    const auto ons = noteOnsOf (midi);
    ASSERT_EQ (ons.size(), 3u);
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ (ons[k].sample, clicks[k] + 96) << k;
    expectValidMidiStream (midi);
    EXPECT_EQ (p.hitCount.load(), 3);
    EXPECT_EQ (p.slotTriggerCount.load(), 2);

    struct Point
    {
        int at;
        float level; // the original is silent there; what sounds is the voices
    };
    const Point points[] = {
        { 1096 + 10, 0.25f },  // the first hit's voice
        { 20096 + 10, 0.25f }, // still only that voice: the second hit started none
        { 40096 + 10, 0.5f },  // the first voice and the third hit's
        { 49096 + 10, 0.25f }, // the first voice has ended, the third plays on
    };
    for (const auto& pt : points)
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_FLOAT_EQ (out.getSample (ch, pt.at), pt.level) << "sample " << pt.at;
}
