/*
 * Drives the voice engine hit by hit and compares its output with values worked out beforehand.
 * Helpers wrap test samples in slots; a trigger picks a slot by velocity and starts a voice, and
 * each render call then gives one stereo output sample, so the tests count calls to measure
 * offsets, fades and sample ends. Slots hold bare pointers, so the samples have to outlive their
 * use by the engine. The last test renders the same hits in whole stretches, with and without
 * vector code, and demands results equal to sample-by-sample rendering.
 */
#include <gtest/gtest.h>

#include "dsp/VoiceEngine.h"
#include "InstructionSetPaths.h"

#include <cmath>
#include <vector>

namespace
{
struct TestSample
{
    // An empty right side marks a mono sample; slotsFor then points both sides at the left data.
    std::vector<float> left, right;
};

// Takes at most eight samples, since the index is not checked against the array. A null entry
// leaves its slot at the defaults. The sample's address becomes the owner, which is what isPlaying
// is asked about later.
std::array<SlotPlayback, 8> slotsFor (const std::vector<const TestSample*>& samples)
{
    std::array<SlotPlayback, 8> slots {};
    for (size_t k = 0; k < samples.size(); ++k)
        if (samples[k] != nullptr)
        {
            slots[k].owner = samples[k];
            slots[k].left = samples[k]->left.data();
            slots[k].right = samples[k]->right.empty() ? samples[k]->left.data() : samples[k]->right.data();
            slots[k].length = (int) samples[k]->left.size();
        }
    return slots;
}

// Each value equals its own index, so an output value read from a ramp is the source position it
// came from.
TestSample ramp (int length)
{
    TestSample s;
    for (int i = 0; i < length; ++i)
        s.left.push_back ((float) i);
    return s;
}

TestSample constant (int length, float value)
{
    TestSample s;
    s.left.assign ((size_t) length, value);
    return s;
}

// Sensitivity 0 takes velocity out of the gain, so tests can pass any velocity to choose a slot
// and still read the bare sample values.
VoiceStartSettings fullGain()
{
    VoiceStartSettings v;
    v.velSens = 0.0f;
    return v;
}
} // namespace

TEST (VoiceEngine, SlotChoiceRoundRobinAndRanges)
{
    const auto a = constant (100, 1.0f), b = constant (100, 1.0f), c = constant (100, 1.0f);

    struct Case
    {
        const char* what;
        std::vector<std::pair<int, int>> ranges; // per loaded slot
        std::vector<int> velocities;
        std::vector<int> expectedSlots;
    };
    // The overlap row, step by step: 20 fits only slot 0; 60 fits both and slot 1 has not played
    // yet, so 1; the next 60 goes back to 0, now the older; 110 fits only slot 1; the last 60
    // finds slot 0 used longer ago. A velocity outside every range gives -1.
    const Case cases[] = {
        { "two full ranges alternate", { { 1, 127 }, { 1, 127 } }, { 100, 100, 100, 100 }, { 0, 1, 0, 1 } },
        { "three full ranges rotate", { { 1, 127 }, { 1, 127 }, { 1, 127 } }, { 90, 90, 90, 90, 90, 90 }, { 0, 1, 2, 0, 1, 2 } },
        { "split ranges do not rotate", { { 1, 80 }, { 81, 127 } }, { 80, 81, 80, 80, 81 }, { 0, 1, 0, 0, 1 } },
        { "overlap goes to the one used longer ago", { { 1, 100 }, { 50, 127 } }, { 20, 60, 60, 110, 60 }, { 0, 1, 0, 1, 0 } },
        { "no slot fits", { { 1, 10 } }, { 50 }, { -1 } },
    };

    for (const auto& c_ : cases)
    {
        // The rotation is remembered inside the engine, so each case needs a fresh one to start
        // again at slot 0.
        VoiceEngine engine;
        const TestSample* all[] = { &a, &b, &c };
        std::vector<const TestSample*> loaded (all, all + c_.ranges.size());
        auto slots = slotsFor (loaded);
        for (size_t k = 0; k < c_.ranges.size(); ++k)
        {
            slots[k].velLo = c_.ranges[k].first;
            slots[k].velHi = c_.ranges[k].second;
        }
        std::vector<int> got;
        for (int v : c_.velocities)
            got.push_back (engine.trigger (v, slots, fullGain()));
        EXPECT_EQ (got, c_.expectedSlots) << c_.what;
    }
}

TEST (VoiceEngine, OffsetsTuningAndInterpolation)
{
    // A ramp shows where the voice reads; a parabola shows how it reads between
    // samples: the four-point Hermite curve follows a parabola exactly, where a
    // straight line between neighbours misses it by up to a quarter.
    const auto r = ramp (4000);
    TestSample parabola;
    // The largest value, 3999 squared, is 15992001 and stays below 2^24, so every point is exact
    // as a float.
    for (int i = 0; i < 4000; ++i)
        parabola.left.push_back ((float) i * (float) i);

    struct Case
    {
        const char* what;
        const TestSample* sample;
        double offsetSamples;
        float tune;
        int silentSamples;
        double firstPosition; // where the first sounding sample reads
        double step;          // source samples per output sample
    };
    // The step is 2^(semitones / 12), which for +7 is about 1.4983. An early start is counted in
    // output samples, so 480 of them at step 2 skip 960 source samples.
    const Case cases[] = {
        { "no offset plays from the start", &r, 0.0, 0.0f, 0, 0.0, 1.0 },
        { "+10 ms at 48 kHz waits 480 samples", &r, 480.0, 0.0f, 480, 0.0, 1.0 },
        { "-10 ms with +12 semitones skips 960 source samples", &r, -480.0, 12.0f, 0, 960.0, 2.0 },
        { "-12 semitones reads at half speed", &parabola, 0.0, -12.0f, 0, 0.0, 0.5 },
        { "+7 semitones reads between samples", &parabola, 0.0, 7.0f, 0, 0.0, 1.4983070768766815 },
    };

    for (const auto& c : cases)
    {
        VoiceEngine engine;
        auto slots = slotsFor ({ c.sample });
        slots[0].tuneSemitones = c.tune;
        auto settings = fullGain();
        settings.offsetSamples = c.offsetSamples;
        ASSERT_EQ (engine.trigger (64, slots, settings), 0);

        float l = 0, rr = 0;
        // The delay has to be exact: a voice that starts early fails here, and one that starts
        // late shifts every position checked below.
        for (int i = 0; i < c.silentSamples; ++i)
        {
            engine.render (l, rr);
            ASSERT_EQ (l, 0.0f) << c.what;
        }
        std::vector<float> out;
        for (int i = 0; i < 20; ++i)
        {
            engine.render (l, rr);
            out.push_back (l);
        }
        for (int k : { 0, 1, 2, 3, 10, 11, 19 })
        {
            const double position = c.firstPosition + k * c.step;
            if (c.sample == &parabola && position < 1.0)
                continue; // the first interval repeats sample 0 as the one before it
            const double expected = c.sample == &r ? position : position * position;
            EXPECT_NEAR (out[(size_t) k], expected, 2.0e-3) << c.what << ", output sample " << k;
        }
    }

    // Worked by hand from the four neighbours, clamped at both ends. A straight
    // line between neighbours gives 0.5, 0, -0.25 and 0.5 at the positions
    // between samples; only the integer positions agree.
    const float s[] = { 0.0f, 1.0f, -1.0f, 0.5f };
    struct Point
    {
        double position;
        float value;
    };
    // At 0.5 the neighbours are 0 (sample 0 repeated), 0, 1 and -1. Halfway between samples the
    // curve weighs them -1, 9, 9, -1 over 16, so the value is (9 + 1) / 16 = 0.625.
    const Point points[] = { { 0.5, 0.625f }, { 1.5, -0.03125f }, { 2.5, -0.375f }, { 2.0, -1.0f }, { 3.0, 0.5f }, { 1.25, 0.62890625f } };
    for (const auto& p : points)
        EXPECT_FLOAT_EQ (VoiceEngine::hermite (s, 4, p.position), p.value) << p.position;
}

TEST (VoiceEngine, GainVelocitySensitivityAndPolarity)
{
    const auto one = constant (1000, 1.0f);
    auto slots = slotsFor ({ &one });

    struct Case
    {
        const char* what;
        float velSens;
        int velocity;
        float slotGainDb, sampleGain, polarity;
        float expected;
    };
    // The sample is a constant 1, so the output is the gain itself. -6 dB is a factor of 0.501187,
    // and a sample gain of 2 brings it to about 1.0024. At velocity 127 the velocity factor is 1,
    // so a sensitivity of 60 % still gives full gain.
    const Case cases[] = {
        { "0 % plays full gain at any velocity", 0.0f, 10, 0.0f, 1.0f, 1.0f, 1.0f },
        { "100 % scales by velocity", 1.0f, 64, 0.0f, 1.0f, 1.0f, 64.0f / 127.0f },
        { "60 % mixes the two", 0.6f, 127, 0.0f, 1.0f, 1.0f, 1.0f },
        { "slot gain and sample level multiply", 0.0f, 100, -6.0f, 2.0f, 1.0f, 2.0f * 0.501187f },
        { "polarity inverts", 0.0f, 100, 0.0f, 1.0f, -1.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        VoiceEngine engine;
        // The slots are shared by all cases, so this is set every time, also when it is 0 dB.
        slots[0].gainDb = c.slotGainDb;
        VoiceStartSettings s;
        s.velSens = c.velSens;
        s.sampleGain = c.sampleGain;
        s.polaritySign = c.polarity;
        engine.trigger (c.velocity, slots, s);
        float l, r;
        engine.render (l, r);
        EXPECT_NEAR (l, c.expected, 1.0e-5f) << c.what;
        EXPECT_EQ (l, r) << c.what; // a mono sample feeds both sides
    }
}

TEST (VoiceEngine, ChokeFadeAndStealing)
{
    // One second of ones at 48 kHz: no voice reaches its end in this test, and the output is the
    // sum of the voices' gains.
    const auto one = constant (48000, 1.0f);
    auto slots = slotsFor ({ &one });

    // Choke: the sounding voice fades over 192 samples (N/N ... 1/N) while the new one plays at full gain.
    {
        VoiceEngine engine;
        auto s = fullGain();
        s.choke = true;
        s.fadeSamples = 192;
        engine.trigger (100, slots, s);
        float l, r;
        for (int i = 0; i < 10; ++i)
            engine.render (l, r);
        engine.trigger (100, slots, s);
        std::vector<float> out;
        for (int i = 0; i < 200; ++i)
        {
            engine.render (l, r);
            out.push_back (l);
        }
        // Old and new voice add up. The fade begins at its full 192/192 on the first sample after
        // the trigger, so the sum is 2, and 1/192 is left on the last faded sample, index 191.
        EXPECT_NEAR (out[0], 1.0f + 1.0f, 1.0e-6f);
        EXPECT_NEAR (out[1], 1.0f + 191.0f / 192.0f, 1.0e-6f);
        EXPECT_NEAR (out[191], 1.0f + 1.0f / 192.0f, 1.0e-6f);
        EXPECT_NEAR (out[192], 1.0f, 1.0e-6f);
        EXPECT_EQ (engine.activeVoices(), 1);
    }

    // A voice still waiting out its offset is removed by a choke without a fade.
    {
        VoiceEngine engine;
        auto s = fullGain();
        s.choke = true;
        s.offsetSamples = 480.0;
        engine.trigger (100, slots, s);
        s.offsetSamples = 0.0;
        engine.trigger (100, slots, s);
        // Nothing has been rendered since the second trigger, so the waiting voice must be gone as
        // soon as trigger returns.
        EXPECT_EQ (engine.activeVoices(), 1);
    }

    // Seventeen overlapping hits: the seventeenth takes over the first voice.
    {
        VoiceEngine engine;
        // No rendering in between, so all sixteen voices are still sounding and the next hit finds
        // none free.
        for (int k = 0; k < 16; ++k)
            engine.trigger (10 + k, slots, fullGain());
        const auto firstOrder = engine.voice (0).startOrder;
        EXPECT_EQ (engine.activeVoices(), 16);
        engine.trigger (127, slots, fullGain());
        EXPECT_EQ (engine.activeVoices(), 16);
        // A larger startOrder means a later start. Voice 0 must now hold the newest hit, and the
        // loop below checks that it is later than each of the other fifteen.
        EXPECT_GT (engine.voice (0).startOrder, firstOrder);
        for (int v = 1; v < 16; ++v)
            EXPECT_LT (engine.voice (v).startOrder, engine.voice (0).startOrder);
    }
}

TEST (VoiceEngine, PublishesTheSamplesItPlays)
{
    const auto shortSample = constant (3, 1.0f), empty = constant (0, 1.0f);
    VoiceEngine engine;
    auto slots = slotsFor ({ &shortSample });
    engine.trigger (100, slots, fullGain());
    EXPECT_TRUE (engine.isPlaying (&shortSample));
    float l, r;
    for (int i = 0; i < 3; ++i)
        engine.render (l, r);
    // The end is noticed by the render call that finds nothing left to read, not by the one that
    // reads the last value. For three samples that is the fourth call, and until then the sample's
    // memory must stay valid.
    EXPECT_TRUE (engine.isPlaying (&shortSample)); // finished reading, not yet noticed
    engine.render (l, r);
    EXPECT_FALSE (engine.isPlaying (&shortSample));

    // A zero-length sample ends on its first rendered sample.
    auto emptySlots = slotsFor ({ &empty });
    engine.trigger (100, emptySlots, fullGain());
    engine.render (l, r);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (engine.activeVoices(), 0);

    // reset has to drop a voice in mid-sample, without a render call to finish it.
    engine.trigger (100, slots, fullGain());
    engine.reset();
    EXPECT_FALSE (engine.isPlaying (&shortSample));
}

TEST (VoiceEngine, StretchesAndVectorCodeGiveTheSameBitsAsSampleBySample)
{
    // Tuned stereo and mono voices, started at different samples, rendered
    // three ways: one sample at a time, in stretches on the plain path, and in
    // stretches with the machine's vector code. All three must agree exactly.
    TestSample stereo, mono;
    for (int i = 0; i < 3000; ++i)
    {
        stereo.left.push_back (std::sin (0.013f * (float) i) * (1.0f - (float) i / 3000.0f));
        stereo.right.push_back (std::cos (0.029f * (float) i) * 0.5f);
        mono.left.push_back ((float) ((i * 7919) % 201 - 100) / 100.0f);
    }
    auto slots = slotsFor ({ &stereo, &mono });
    // The ranges do not overlap, so the velocity alone decides which sample plays: up to 63 the
    // stereo one, tuned down, and from 64 the mono one, tuned up.
    slots[0].velLo = 1;  slots[0].velHi = 63;  slots[0].tuneSemitones = -5.3f;
    slots[1].velLo = 64; slots[1].velHi = 127; slots[1].tuneSemitones = 7.1f;
    VoiceStartSettings settings;
    // A fractional early start puts the first read between two source samples, so interpolation
    // matters from the first output on.
    settings.offsetSamples = -2.5;

    const int length = 4000;
    // Must ascend with no sample repeated, because the loop below starts at most one voice per
    // sample. 301 and 302 force a stretch of a single sample, and the mono voices run out inside
    // the last, longest stretch.
    const std::vector<std::pair<int, int>> starts = { { 0, 30 }, { 37, 100 }, { 301, 20 }, { 302, 127 }, { 1500, 90 } };

    auto renderWith = [&] (int mode) // 0 one sample at a time, 1 stretches plain, 2 stretches vector
    {
        VoiceEngine::vectorCodeAllowed = mode == 2;
        VoiceEngine voices;
        std::vector<float> l ((size_t) length, 0.0f), r ((size_t) length, 0.0f);
        int rendered = 0;
        size_t next = 0;
        // Runs one step past the last sample so that the final stretch is rendered too.
        for (int i = 0; i <= length; ++i)
        {
            const bool startsHere = next < starts.size() && starts[next].first == i;
            // A stretch ends just before a new hit. It has to be rendered before the trigger
            // below, or the new voice would sound in samples that come before its start.
            if (mode > 0 && (startsHere || i == length))
            {
                voices.renderAdding (l.data() + rendered, r.data() + rendered, i - rendered);
                rendered = i;
            }
            if (i == length)
                break;
            if (startsHere)
                voices.trigger (starts[next++].second, slots, settings);
            if (mode == 0)
                voices.render (l[(size_t) i], r[(size_t) i]);
        }
        // The switch is shared by all engines, so it is put back for the tests that follow.
        VoiceEngine::vectorCodeAllowed = true;
        return std::make_pair (l, r);
    };

    const auto plain = renderWith (0);
    // The vector code is AVX2: without it, stretches run the plain path twice.
    PathsNotRun notRun;
    const bool avx2 = notRun.runsAvx2();
    for (const int mode : { 1, 2 })
    {
        if (mode == 2 && ! avx2)
            continue;
        const auto other = renderWith (mode);
        for (int i = 0; i < length; ++i)
        {
            ASSERT_EQ (other.first[(size_t) i], plain.first[(size_t) i]) << "mode " << mode << ", sample " << i;
            ASSERT_EQ (other.second[(size_t) i], plain.second[(size_t) i]) << "mode " << mode << ", sample " << i;
        }
    }
    // Three silent renderings would also agree exactly; the energy rules that out.
    float energy = 0.0f;
    for (const float v : plain.first)
        energy += v * v;
    EXPECT_GT (energy, 1.0f) << "the voices must have sounded";
    TOLVANE_NAME_PATHS_NOT_RUN (notRun);
}
