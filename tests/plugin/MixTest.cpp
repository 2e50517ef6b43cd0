#include "plugin/SlotFixture.h"

using testsignals::clickTrain;
using testsignals::MidiEvent;
using testsignals::TempFolder;

namespace
{
struct LatencyCounter : juce::AudioProcessorListener
{
    int changes = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override { changes += d.latencyChanged ? 1 : 0; }
};

void timerTick (TolvaneTriggerProcessor& p) { static_cast<juce::Timer&> (p).timerCallback(); }

// A low steady tone that the detector ignores (it never rises), plus clicks.
juce::AudioBuffer<float> toneWithClicks (int channels, int length, const std::vector<int>& clicks)
{
    auto b = clickTrain (channels, length, clicks, 0.9f);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            if (b.getSample (ch, i) == 0.0f)
                b.setSample (ch, i, 0.001f * (float) std::sin (0.01 * i));
    return b;
}
} // namespace

TEST (Mix, ModesAgainstTheOriginal)
{
    // The sample holds 0.5 and Vel>Vol is off, so a voice adds exactly 0.5
    // times the Sample Level gain; the gains are 10^(dB/20) worked out by hand.
    TempFolder tmp;
    const auto sample = writeConstantWav (tmp.dir.getChildFile ("s.wav"), 1, 4800, 0.5f, 48000.0);

    struct Case
    {
        const char* what;
        float sampler, origLevel, sampleLevel;
        float originalGain;
        float voiceGain; // 0: no voice starts
    };
    const Case cases[] = {
        { "Only MIDI passes the original at unity, whatever the levels", 0.0f, -20.0f, 12.0f, 1.0f, 0.0f },
        { "Reinforce adds the sample", 1.0f, 0.0f, 0.0f, 1.0f, 1.0f },
        { "Reinforce with the original at -6 dB and the sample at +6 dB", 1.0f, -6.0f, 6.0f, 0.5011872f, 1.9952623f },
        { "Reinforce at -60 dB is silent but for the sample", 1.0f, -60.0f, -3.0f, 0.0f, 0.7079458f },
        { "Replace silences the original; the sample at +12 dB", 2.0f, 0.0f, 12.0f, 0.0f, 3.9810717f },
        { "Replace with the sample at -24 dB", 2.0f, 0.0f, -24.0f, 0.0f, 0.0630957f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.proc->loadSample (0, sample);
        ASSERT_TRUE (settleLoads (*h.proc));
        h.set (ParamIds::sampler, c.sampler);
        h.set (ParamIds::origLevel, c.origLevel);
        h.set (ParamIds::sampleLevel, c.sampleLevel);
        h.set (ParamIds::velSens, 0.0f);

        const auto in = toneWithClicks (2, 8000, { 1000 });
        std::vector<MidiEvent> midi;
        const auto out = h.run (in, { 300, 700, 7000 }, &midi);
        ASSERT_EQ (noteOnsOf (midi).size(), 1u);
        const int hitAt = (int) noteOnsOf (midi)[0].sample;
        EXPECT_EQ (hitAt, 1096);

        const float voice = 0.5f * c.voiceGain;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i : { 500, hitAt - 1, 6000 }) // before the hit, and after the 4800-sample voice
                EXPECT_NEAR (out.getSample (ch, i), in.getSample (ch, i) * c.originalGain, 1.0e-6f) << i;
            for (int i : { hitAt, hitAt + 10, hitAt + 4799 })
                EXPECT_NEAR (out.getSample (ch, i), in.getSample (ch, i) * c.originalGain + voice, 1.0e-6f) << i;
        }
        EXPECT_EQ (h.proc->slotTriggerCount.load(), c.voiceGain > 0.0f ? 1 : 0);
        EXPECT_EQ (h.proc->lastTriggeredSlot.load(), c.voiceGain > 0.0f ? 0 : -1);
    }
}

TEST (Mix, ListenOverridesReplaceAndMidiInPlaysVoices)
{
    TempFolder tmp;
    const auto sample = writeConstantWav (tmp.dir.getChildFile ("s.wav"), 2, 4800, 0.5f, 48000.0);
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.proc->loadSample (0, sample);
    ASSERT_TRUE (settleLoads (*h.proc));
    h.set (ParamIds::sampler, 2.0f);
    h.set (ParamIds::listen, 1.0f);

    const auto in = toneWithClicks (2, 4000, { 1000 });
    const auto out = h.run (in, { 4000 });
    DetectionFilter reference;
    reference.setSampleRate (48000.0);
    reference.setDetectionCutoffs (60.0f, 14000.0f);
    for (int i = 0; i < 4000; ++i)
        ASSERT_EQ (out.getSample (1, i), reference.process (0.5f * (in.getSample (0, i) + in.getSample (1, i)))) << i;

    // MIDI IN: an incoming note starts a voice on its own sample, with its own velocity.
    h.set (ParamIds::listen, 0.0f);
    h.set (ParamIds::midiIn, 2.0f);
    h.set (ParamIds::velSens, 100.0f);
    h.run (silence (2, 8000), { 8000 }); // let the voice of the click above finish
    const auto before = h.proc->slotTriggerCount.load();
    const auto played = h.run (silence (2, 1024), { 1024 }, nullptr, { { 300, 0x90, 50, 127 } });
    EXPECT_EQ (h.proc->slotTriggerCount.load(), before + 1);
    EXPECT_EQ (played.getSample (0, 299), 0.0f);
    EXPECT_NEAR (played.getSample (0, 300), 0.5f, 1.0e-6f);
}

TEST (Mix, MonoBusWritesOnlyItsChannel)
{
    ProcessorHarness h;
    ASSERT_TRUE (h.setLayout (1, 1)); // mono main, mono sidechain: the buffer's second channel is the sidechain
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::outputTrim, -6.0f);
    juce::AudioBuffer<float> in (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        in.setSample (0, i, 0.1f);
        in.setSample (1, i, 0.3f);
    }
    const auto out = h.run (in, { 1000 });
    EXPECT_NEAR (out.getSample (0, 10), 0.1f * 0.501187f, 1.0e-6f);
    EXPECT_EQ (out.getSample (1, 10), 0.3f);
}

TEST (Mix, LatencyAndAlignDelay)
{
    struct Case
    {
        const char* what;
        double rate;
        bool align, rejectBleed;
        float fpWindow;
        int expected;
    };
    const Case cases[] = {
        { "align, scan 2 ms at 48 kHz", 48000.0, true, false, 12.0f, 96 },
        { "align with Reject Bleed, window 30 ms", 48000.0, true, true, 30.0f, 1440 },
        { "384 kHz, window 30 ms, under the cap", 384000.0, true, true, 30.0f, 11520 },
        { "768 kHz, capped", 768000.0, true, true, 30.0f, 16383 },
        { "align off", 48000.0, false, true, 30.0f, 0 },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        LatencyCounter counter;
        h.proc->addListener (&counter);
        h.set (ParamIds::align, c.align ? 1.0f : 0.0f);
        h.set (ParamIds::fingerprint, c.rejectBleed ? 1.0f : 0.0f);
        h.set (ParamIds::fpWindow, c.fpWindow);
        h.proc->prepareToPlay (c.rate, 512);
        EXPECT_EQ (h.proc->getLatencySamples(), c.expected) << c.what;
        EXPECT_EQ (counter.changes, c.expected != 0 ? 1 : 0) << c.what;

        // Further ticks with nothing changed tell the host nothing.
        timerTick (*h.proc);
        timerTick (*h.proc);
        EXPECT_EQ (counter.changes, c.expected != 0 ? 1 : 0) << c.what;

        // The original comes out exactly that late.
        if (c.expected > 0 && c.expected < 2000)
        {
            const auto in = clickTrain (2, 4000, { 100 }, 0.9f);
            std::vector<MidiEvent> midi;
            const auto out = h.run (in, { 333, 3667 }, &midi);
            EXPECT_EQ (out.getSample (0, 100 + c.expected), 0.9f) << c.what;
            EXPECT_EQ (out.getSample (0, 100), 0.0f) << c.what;
            ASSERT_EQ (noteOnsOf (midi).size(), 1u);
            EXPECT_EQ (noteOnsOf (midi)[0].sample, 100 + c.expected) << c.what; // note, sample and original line up
        }
        h.proc->removeListener (&counter);
    }

    // The timer follows a parameter change within a tick, and only then tells the host.
    ProcessorHarness h;
    LatencyCounter counter;
    h.proc->addListener (&counter);
    h.proc->prepareToPlay (48000.0, 512);
    EXPECT_EQ (counter.changes, 0); // 0 at first, and 0 was already what the host had
    h.set (ParamIds::align, 1.0f);
    timerTick (*h.proc);
    EXPECT_EQ (h.proc->getLatencySamples(), 96);
    EXPECT_EQ (counter.changes, 1);
    timerTick (*h.proc);
    EXPECT_EQ (counter.changes, 1);
    h.proc->removeListener (&counter);
}

TEST (Mix, AlignTurnedOnFindsTheRecentPastInItsRing)
{
    // Without Align the original is not delayed, but it still goes into the
    // delay's ring: turned on, Align plays what came just before, not a gap
    // of silence. A click 12 samples before the end of a block without Align
    // comes out again 96 samples later, in the next block, with it.
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    const auto first = h.run (clickTrain (2, 512, { 500 }, 0.9f), { 512 });
    EXPECT_EQ (first.getSample (0, 500), 0.9f);
    h.set (ParamIds::align, 1.0f);
    const auto second = h.run (silence (2, 512), { 512 });
    EXPECT_EQ (second.getSample (0, 500 + 96 - 512), 0.9f);
    EXPECT_EQ (second.getSample (1, 500 + 96 - 512), 0.9f);
    EXPECT_EQ (second.getSample (0, 0), 0.0f);
}

TEST (Mix, RetiredSampleOutlivesEveryVoiceThatPlaysIt)
{
    // A one-second sample tuned down an octave plays for two seconds; clearing
    // its slot and passing the grace period must not free it while it sounds.
    // Without that guarantee the reads below hit freed memory (AddressSanitizer
    // reports it; a plain build reads garbage).
    TempFolder tmp;
    const auto sample = writeConstantWav (tmp.dir.getChildFile ("long.wav"), 1, 48000, 0.5f, 48000.0);
    ProcessorHarness h;
    auto& p = *h.proc;
    p.prepareToPlay (48000.0, 512);
    p.loadSample (0, sample);
    ASSERT_TRUE (settleLoads (p));
    p.setSlotTuneSemitones (0, -12.0f);
    h.set (ParamIds::sampler, 2.0f);
    h.set (ParamIds::velSens, 0.0f);

    h.run (clickTrain (2, 24000, { 100 }, 0.9f), { 24000 });
    ASSERT_EQ (p.getVoices().activeVoices(), 1);

    p.clearSlot (0);
    ASSERT_EQ (p.getRetiredSampleCount(), 1u);
    p.releaseRetiredSamples (juce::Time::getMillisecondCounter() + 60000); // long past the grace period
    EXPECT_EQ (p.getRetiredSampleCount(), 1u);

    // Bypass holds the voice where it is, for as long as the host likes.
    h.set (ParamIds::bypass, 1.0f);
    h.run (silence (2, 48000), { 48000 });
    p.releaseRetiredSamples (juce::Time::getMillisecondCounter() + 60000);
    EXPECT_EQ (p.getRetiredSampleCount(), 1u);
    h.set (ParamIds::bypass, 0.0f);

    const auto out = h.run (silence (2, 24000), { 512, 23488 });
    EXPECT_EQ (out.getSample (0, 10000), 0.5f);

    // Once the voice has ended, the next tick frees it.
    h.run (silence (2, 60000), { 60000 });
    EXPECT_EQ (p.getVoices().activeVoices(), 0);
    p.releaseRetiredSamples (juce::Time::getMillisecondCounter() + 60000);
    EXPECT_EQ (p.getRetiredSampleCount(), 0u);

    // Inside the grace period nothing is freed, played or not.
    p.loadSample (1, sample);
    ASSERT_TRUE (settleLoads (p));
    p.clearSlot (1);
    p.releaseRetiredSamples (juce::Time::getMillisecondCounter());
    EXPECT_EQ (p.getRetiredSampleCount(), 1u);
}
