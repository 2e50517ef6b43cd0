#include "plugin/ProcessorFixture.h"

#include <cmath>

using testsignals::clickTrain;
using testsignals::MidiEvent;

namespace
{
juce::AudioBuffer<float> noise (int channels, int length, float level, uint32_t seed = 7)
{
    juce::Random r ((juce::int64) seed);
    juce::AudioBuffer<float> b (channels, length);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            b.setSample (ch, i, level * (2.0f * r.nextFloat() - 1.0f));
    return b;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return false;
    return true;
}
} // namespace

TEST (Pipeline, BypassPassesAudioAndMidiAndFreezesNoteOffs)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::noteLen, 5.0f); // 240 samples

    // A hit, then bypass engaged before its note-off is due.
    auto input = clickTrain (2, 512, { 10 }, 0.9f);
    std::vector<MidiEvent> midi;
    h.run (input, { 256 }, &midi);
    ASSERT_EQ (noteOnsOf (midi).size(), 1u);
    ASSERT_EQ (noteOnsOf (midi)[0].sample, 10 + 96);
    ASSERT_EQ (h.proc->getPendingNoteOffCount(), 1u);
    const auto position = h.proc->getSamplePosition();

    h.set (ParamIds::bypass, 1.0f);
    const auto loud = noise (2, 1024, 0.5f);
    std::vector<MidiEvent> bypassedMidi;
    const std::vector<MidiEvent> cc = { { 3, 0xB0, 1, 64 }, { 700, 0x99, 38, 100 } };
    h.set (ParamIds::outputTrim, -12.0f);
    const auto out = h.run (loud, { 512, 512 }, &bypassedMidi, cc);

    EXPECT_TRUE (identical (out, loud, 2));
    ASSERT_EQ (bypassedMidi.size(), 2u);
    EXPECT_EQ (bypassedMidi[0].sample, 3);
    EXPECT_EQ (bypassedMidi[1].sample, 700);
    EXPECT_EQ (h.proc->getSamplePosition(), position);
    EXPECT_EQ (h.proc->getPendingNoteOffCount(), 1u);
    EXPECT_NEAR (h.proc->outputLevelDb.load(), 20.0f * std::log10 (loud.getMagnitude (512, 512)), 1.0e-4f);

    // Learn and calibration commands are still taken while bypassed.
    h.proc->learnCommand = 1;
    h.proc->calibrationCommand = 1;
    h.run (loud, { 64 });
    EXPECT_EQ (h.proc->learnCommand.load(), 0);
    EXPECT_EQ (h.proc->calibrationCommand.load(), 0);

    // Processing resumes and the frozen note-off follows, on time in processed samples.
    h.set (ParamIds::bypass, 0.0f);
    std::vector<MidiEvent> after;
    h.run (silence (2, 512), { 512 }, &after);
    ASSERT_EQ (noteOffsOf (after).size(), 1u);
    // Due 240 processed samples after the note-on at 106; 256 were processed before bypass.
    EXPECT_EQ (noteOffsOf (after)[0].sample, 106 + 240 - 256);
}

TEST (Pipeline, OutputTrimAndLevel)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::threshold, 0.0f); // keep the detector quiet
    h.set (ParamIds::outputTrim, -6.0f);
    const auto in = noise (2, 512, 0.25f);
    const auto out = h.run (in, { 512 });
    const float g = std::pow (10.0f, -6.0f * 0.05f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 512; i += 37)
            EXPECT_FLOAT_EQ (out.getSample (ch, i), in.getSample (ch, i) * g);
    EXPECT_NEAR (h.proc->outputLevelDb.load(), 20.0f * std::log10 (out.getMagnitude (0, 512)), 1.0e-4f);

    h.run (silence (2, 64), { 64 });
    EXPECT_EQ (h.proc->outputLevelDb.load(), -100.0f);
}

TEST (Pipeline, MidiInModes)
{
    const std::vector<MidiEvent> incoming = {
        { 5, 0xB0, 7, 100 },  // controller
        { 10, 0x99, 38, 90 }, // the trigger note
        { 20, 0x90, 40, 70 }, // another note
        { 30, 0xC0, 4, 0 },   // program change (two bytes on the wire)
        { 40, 0x89, 38, 0 },
    };

    struct Case
    {
        float midiIn, sampler;
        std::vector<int64_t> passed;
    };
    const Case cases[] = {
        { 0.0f, 1.0f, { 5, 10, 20, 30, 40 } }, // MIDI IN Off
        { 1.0f, 0.0f, { 5, 10, 20, 30, 40 } }, // Note, but the sampler is Off: nothing taken
        { 1.0f, 1.0f, { 5, 20, 30 } },         // Note with Reinforce: the trigger note is taken
        { 2.0f, 2.0f, { 5, 30 } },             // Any with Replace: every note is taken
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.set (ParamIds::midiIn, c.midiIn);
        h.set (ParamIds::sampler, c.sampler);
        std::vector<MidiEvent> out;
        h.run (silence (2, 256), { 256 }, &out, incoming);
        std::vector<int64_t> positions;
        for (const auto& e : out)
            positions.push_back (e.sample);
        EXPECT_EQ (positions, c.passed) << "midiIn " << c.midiIn << " sampler " << c.sampler;
    }
}

TEST (Pipeline, ListenOutputsTheFilteredDetectionSignal)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    h.set (ParamIds::listen, 1.0f);
    h.set (ParamIds::outputTrim, -6.0f);
    h.set (ParamIds::lowCut, 1000.0f);

    auto in = noise (2, 4096, 0.3f);
    for (int i = 0; i < 4096; ++i)
        in.setSample (1, i, -0.5f * in.getSample (1, i)); // channels differ, so the mono sum shows
    const auto out = h.run (in, { 4096 });

    DetectionFilter reference;
    reference.setSampleRate (48000.0);
    reference.setDetectionCutoffs (1000.0f, 14000.0f);
    const float g = std::pow (10.0f, -6.0f * 0.05f);
    for (int i = 0; i < 4096; ++i)
    {
        const float x = reference.process (0.5f * (in.getSample (0, i) + in.getSample (1, i)));
        ASSERT_EQ (out.getSample (0, i), x * g) << i;
        ASSERT_EQ (out.getSample (1, i), x * g) << i;
    }
}

TEST (Pipeline, MonoBusAndSidechain)
{
    // Mono: detection from channel 0 alone, only channel 0 written.
    {
        ProcessorHarness h;
        ASSERT_TRUE (h.setLayout (1, 0));
        h.proc->prepareToPlay (48000.0, 512);
        h.set (ParamIds::outputTrim, -6.0f);
        std::vector<MidiEvent> midi;
        auto in = clickTrain (1, 8192, { 100, 6000 }, 0.9f);
        const auto out = h.run (in, { 8192 }, &midi);
        EXPECT_EQ (out.getNumChannels(), 1);
        EXPECT_EQ (noteOnsOf (midi).size(), 2u);
        EXPECT_NEAR (out.getSample (0, 100), 0.9f * 0.501187f, 1.0e-5f);
    }

    // A mono sidechain drives detection; the main audio is what is mixed.
    // The processor looks the layout up when it changes, not per block, so
    // a layout set after the prepare must be followed just the same.
    for (const bool layoutAfterPrepare : { false, true })
    {
        SCOPED_TRACE (layoutAfterPrepare ? "layout set after the prepare" : "layout set before the prepare");
        ProcessorHarness h;
        if (layoutAfterPrepare)
        {
            ASSERT_TRUE (h.setLayout (1, 0));
            h.proc->prepareToPlay (48000.0, 512);
        }
        ASSERT_TRUE (h.setLayout (2, 1));
        if (! layoutAfterPrepare)
            h.proc->prepareToPlay (48000.0, 512);
        ASSERT_EQ (h.totalChannels(), 3);
        juce::AudioBuffer<float> in (3, 4096);
        in.clear();
        in.setSample (0, 50, 0.9f); // loud click on the main bus only: must not trigger
        in.setSample (1, 50, 0.9f);
        in.setSample (2, 2000, 0.9f); // the sidechain hit
        std::vector<MidiEvent> midi;
        const auto out = h.run (in, { 4096 }, &midi);
        const auto ons = noteOnsOf (midi);
        ASSERT_EQ (ons.size(), 1u);
        EXPECT_EQ (ons[0].sample, 2000 + 96);
        EXPECT_EQ (out.getSample (0, 50), 0.9f);
    }
}

// An LV2 plug-in always has the sidechain's ports, and hosts feed them exact
// zeros when nothing is routed there: the main input detects until the
// sidechain carries its first non-zero sample, the sidechain from then on.
// Through VST3, an enabled sidechain detects from the start (above).
TEST (Pipeline, LV2SidechainTakesOverOnlyOnceItCarriesSignal)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    ProcessorHarness h;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (h.proc->wrapperType, juce::AudioProcessor::wrapperType_LV2);
    ASSERT_TRUE (h.setLayout (2, 2));
    h.proc->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> in (4, 16384);
    in.clear();
    in.setSample (0, 100, 0.9f); // main hit while the sidechain is silent: heard
    in.setSample (1, 100, 0.9f);
    in.setSample (3, 6000, 0.9f); // the sidechain's first hit
    in.setSample (0, 12000, 0.9f); // a main click once the sidechain has spoken: not heard
    in.setSample (1, 12000, 0.9f);
    std::vector<MidiEvent> midi;
    h.run (in, std::vector<int> (32, 512), &midi);
    const auto ons = noteOnsOf (midi);
    ASSERT_EQ (ons.size(), 2u);
    EXPECT_EQ (ons[0].sample, 100 + 96);
    EXPECT_EQ (ons[1].sample, 6000 + 96);

    // A new prepare forgets what the sidechain carried.
    h.proc->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> again (4, 8192);
    again.clear();
    again.setSample (0, 2000, 0.9f);
    midi.clear();
    h.run (again, std::vector<int> (16, 512), &midi);
    EXPECT_EQ (noteOnsOf (midi).size(), 1u);
}

TEST (Pipeline, HostileInputDoesNotKillDetection)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    auto in = clickTrain (2, 8192, { 4000 }, 0.9f);
    in.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    in.setSample (1, 200, std::numeric_limits<float>::infinity());

    // NaN automation of every parameter falls back to the defaults.
    for (auto* p : h.proc->getParameters())
        p->setValue (std::numeric_limits<float>::quiet_NaN());

    std::vector<MidiEvent> midi;
    h.run (in, { 8192 }, &midi);
    const auto ons = noteOnsOf (midi);
    ASSERT_EQ (ons.size(), 1u);
    EXPECT_EQ (ons[0].sample, 4000 + 96);
    EXPECT_TRUE (std::isfinite (h.proc->getDetectionFilter().section (3).z1));
}

TEST (Pipeline, BypassKeepsTheReportedLatencySeamlessly)
{
    // The host delays every other track by the latency we report; a bypassed
    // track must keep that delay, and going in and out of bypass must neither
    // skip nor repeat a sample. With the sampler off the output is the input
    // delayed by the latency throughout.
    for (const bool hostBypass : { false, true })
    {
        for (const double rate : { 48000.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (hostBypass ? "host bypass" : "bypass parameter") + " at " + std::to_string (rate));
            ProcessorHarness h;
            h.set (ParamIds::align, 1.0f);
            h.set (ParamIds::threshold, 0.0f);
            h.proc->prepareToPlay (rate, 512);
            const int latency = h.proc->getLatencySamples();
            ASSERT_EQ (latency, (int) std::lround (0.002 * rate));

            const int length = 6000;
            const auto input = noise (2, length, 0.3f, 11);
            juce::AudioBuffer<float> out (2, length);
            juce::MidiBuffer midi;
            int pos = 0, block = 0;
            for (const int n : testsignals::randomBlockSizes (length, 0, 700, 17))
            {
                const bool bypassed = (block++ / 3) % 2 == 1;
                juce::AudioBuffer<float> b (2, n);
                for (int ch = 0; ch < 2; ++ch)
                    b.copyFrom (ch, 0, input, ch, pos, n);
                midi.clear();
                if (hostBypass)
                {
                    if (bypassed)
                        h.proc->processBlockBypassed (b, midi);
                    else
                        h.proc->processBlock (b, midi);
                }
                else
                {
                    h.set (ParamIds::bypass, bypassed ? 1.0f : 0.0f);
                    h.proc->processBlock (b, midi);
                }
                for (int ch = 0; ch < 2; ++ch)
                    out.copyFrom (ch, pos, b, ch, 0, n);
                pos += n;
            }

            EXPECT_EQ (testsignals::firstDifferenceFromDelayed (out, input, latency), -1);
        }
    }
}

TEST (Pipeline, HostBypassStillTakesCommandsAndPublishesTheInputLevel)
{
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    const auto loud = noise (2, 512, 0.5f);
    h.proc->learnCommand = 1;
    h.proc->calibrationCommand = 1;
    const int blocks = h.proc->blockCounter.load();

    juce::AudioBuffer<float> b (loud);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 90), 5);
    h.proc->processBlockBypassed (b, midi);

    EXPECT_EQ (h.proc->learnCommand.load(), 0);
    EXPECT_EQ (h.proc->calibrationCommand.load(), 0);
    EXPECT_TRUE (h.proc->learning.load());
    EXPECT_TRUE (h.proc->calibrating.load());
    EXPECT_EQ (h.proc->blockCounter.load(), blocks + 1);
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_NEAR (h.proc->outputLevelDb.load(), 20.0f * std::log10 (loud.getMagnitude (0, 512)), 1.0e-4f);
    EXPECT_TRUE (identical (b, loud, 2));
}

TEST (Pipeline, AMoveSeenByAnEmptyBlockStillReachesTheNextBlock)
{
    // Parameters are looked at once per block and what is made of them is
    // kept while nothing moves: a move first seen by a block with no samples,
    // which returns early, must still reach the next block that has some.
    ProcessorHarness h;
    h.proc->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> in (2, 512);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (in.getWritePointer (ch), 0.25f, 512);

    h.run (in, { 512 });
    h.set (ParamIds::outputTrim, -6.0f);
    h.run (in, { 0 });
    const auto out = h.run (in, { 512 });
    EXPECT_NEAR (out.getSample (0, 511), 0.25f * 0.501187f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 511), 0.25f * 0.501187f, 1.0e-6f);
}

TEST (Pipeline, AHitsVelocityFollowsThresholdMaxLevelAndCurve)
{
    // A 1 kHz drum-like burst scaled so that the filtered detection signal
    // peaks at exactly `peakDb`. With Listen on the output is that signal, so
    // the test also reads the peak back over the scan window that ends at the
    // note-on, as the detector measured it. Expected velocities are worked out
    // by hand from the mapping.
    constexpr int length = 9600, burstAt = 2000;
    auto burst = [] (float amplitude, int i)
    {
        const int n = i - burstAt;
        return n < 0 ? 0.0f
                     : amplitude * (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * n / 48000.0)
                                            * std::exp (-n / 240.0));
    };
    DetectionFilter reference;
    reference.setSampleRate (48000.0);
    reference.setDetectionCutoffs (60.0f, 14000.0f);
    float unitPeak = 0.0f;
    for (int i = 0; i < length; ++i)
        unitPeak = std::max (unitPeak, std::abs (reference.process (burst (1.0f, i))));

    struct Case
    {
        const char* what;
        float peakDb, threshold, maxLevel, curve, attackRise, scanMs;
        int velMin, velMax;
        int expected;
    };
    const Case cases[] = {
        { "halfway, linear", -18.0f, -30.0f, -6.0f, 0.0f, 5.1f, 2.0f, 1, 127, 64 },
        { "halfway, curve +1: 126 x 0.5^2.83 + 1 = 18.7", -18.0f, -30.0f, -6.0f, 1.0f, 12.0f, 2.0f, 1, 127, 19 },
        { "halfway, curve -1: 126 x 0.5^0.354 + 1 = 99.6", -18.0f, -30.0f, -6.0f, -1.0f, 1.0f, 2.0f, 1, 127, 100 },
        { "0.3 of the way, curve +0.5, 20..100: 30.6", -31.0f, -40.0f, -10.0f, 0.5f, 12.0f, 1.0f, 20, 100, 31 },
        { "0.3 of the way, curve -0.5, 20..100: 59.1", -31.0f, -40.0f, -10.0f, -0.5f, 3.0f, 5.0f, 20, 100, 59 },
        { "swapped range 100..10, curve +0.3: 51.9", -12.0f, -24.0f, -3.0f, 0.3f, 5.1f, 2.0f, 100, 10, 52 },
        { "Max Level below the threshold acts as threshold + 1 dB", -8.0f, -24.0f, -30.0f, 0.7f, 8.0f, 2.0f, 30, 90, 90 },
        { "a third of the way, curve -0.2: 52.6", -24.0f, -36.0f, 0.0f, -0.2f, 5.1f, 10.0f, 1, 127, 53 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.set (ParamIds::listen, 1.0f);
        h.set (ParamIds::threshold, c.threshold);
        h.set (ParamIds::maxLevel, c.maxLevel);
        h.set (ParamIds::curve, c.curve);
        h.set (ParamIds::onset, c.attackRise);
        h.set (ParamIds::scan, c.scanMs);
        h.set (ParamIds::minVel, (float) c.velMin);
        h.set (ParamIds::maxVel, (float) c.velMax);

        const float amplitude = std::pow (10.0f, c.peakDb / 20.0f) / unitPeak;
        juce::AudioBuffer<float> in (2, length);
        for (int i = 0; i < length; ++i)
            for (int ch = 0; ch < 2; ++ch)
                in.setSample (ch, i, burst (amplitude, i));
        std::vector<MidiEvent> midi;
        const auto out = h.run (in, { 700, 1500, 512, length - 2712 }, &midi);

        const auto ons = noteOnsOf (midi);
        ASSERT_EQ (ons.size(), 1u);
        const int scan = (int) std::lround (c.scanMs * 48.0f);
        const int reportedAt = (int) ons[0].sample;
        ASSERT_GE (reportedAt - scan, burstAt);
        const float measured = out.getMagnitude (0, reportedAt - scan, scan + 1);
        ASSERT_NEAR (20.0f * std::log10 (measured), c.peakDb, 0.001f);

        EXPECT_EQ ((int) ons[0].data2, c.expected);
        EXPECT_EQ (h.proc->lastVelocity.load(), c.expected);
    }
}

TEST (Pipeline, AttackRiseDecidesWhetherALouderToneOnATonePlays)
{
    // A steady 1 kHz tone, then the same tone 6 dB louder from 0.1 s on. The
    // tone's start rises from silence and always plays; the step rises the fast
    // envelope about 8 dB over the slow one, so it plays under an Attack Rise
    // of 5.1 dB and not under 12 dB.
    juce::AudioBuffer<float> in (2, 9600);
    for (int i = 0; i < 9600; ++i)
        for (int ch = 0; ch < 2; ++ch)
            in.setSample (ch, i, (i < 4800 ? 0.05f : 0.1f) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 48.0));

    for (const auto& [rise, notes] : { std::pair { 5.1f, 2u }, { 12.0f, 1u } })
    {
        SCOPED_TRACE (rise);
        ProcessorHarness h;
        h.proc->prepareToPlay (48000.0, 512);
        h.set (ParamIds::onset, rise);
        std::vector<MidiEvent> midi;
        h.run (in, { 9600 }, &midi);
        const auto ons = noteOnsOf (midi);
        // Each onset lies within the first quarter period of its rise, its note
        // the 96-sample scan later.
        ASSERT_EQ (ons.size(), notes);
        EXPECT_TRUE (ons[0].sample >= 96 && ons[0].sample <= 96 + 12) << ons[0].sample;
        if (notes == 2)
        {
            EXPECT_TRUE (ons[1].sample >= 4800 + 96 && ons[1].sample <= 4800 + 96 + 12) << ons[1].sample;
        }
    }
}
