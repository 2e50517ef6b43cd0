#include <gtest/gtest.h>

#include "dsp/BlockSnapshot.h"

TEST (BlockSnapshot, DefaultsAt48k)
{
    const RawParameters defaults;
    const auto s = makeBlockSnapshot (defaults, 48000.0, false, 24000);

    EXPECT_EQ (s.scanSamples, 96);
    EXPECT_EQ (s.fpWindowSamples, 576);
    EXPECT_EQ (s.analysisWindow, 96);
    EXPECT_EQ (s.holdSamples, 1680);
    EXPECT_NEAR (s.barDecay, 0.999405f, 1.0e-6f);
    EXPECT_NEAR (s.riseRatio, 1.799f, 1.0e-3f);
    EXPECT_NEAR (s.thresholdGain, 0.0316f, 1.0e-4f);
    EXPECT_EQ (s.noteLenSamples, 1920);
    EXPECT_EQ (s.fadeSamples, 192);
    EXPECT_EQ (s.quietLimit, 1920);
    EXPECT_EQ (s.preRoll, 144);
    EXPECT_EQ (s.takeLimit, 24000);
    EXPECT_EQ (s.alignDelay, 0);
    EXPECT_EQ (s.note, 38);
    EXPECT_EQ (s.channel, 10);
    EXPECT_FLOAT_EQ (s.trimGain, 1.0f);
    EXPECT_FLOAT_EQ (s.originalGain, 1.0f);
    EXPECT_FLOAT_EQ (s.velSens, 0.6f);
    EXPECT_FLOAT_EQ (s.polaritySign, 1.0f);

    // The analysis window grows to the fingerprint window with Reject Bleed on or while learning.
    RawParameters matching;
    matching.fingerprint = 1.0f;
    EXPECT_EQ (makeBlockSnapshot (matching, 48000.0, false, 0).analysisWindow, 576);
    EXPECT_EQ (makeBlockSnapshot (defaults, 48000.0, true, 0).analysisWindow, 576);

    // The take limit never exceeds the store's capacity.
    EXPECT_EQ (makeBlockSnapshot (defaults, 48000.0, false, 0).takeLimit, 0);
}

TEST (BlockSnapshot, RoundingAndDerivedValues)
{
    RawParameters p;
    p.scan = 0.5f;          // 22.05 samples at 44.1 kHz
    p.note = 59.5f;         // halves away from zero
    p.minVel = 126.5f;
    p.align = 1.0f;
    p.fpWindow = 30.0f;
    p.fingerprint = 1.0f;
    p.polarity = 0.51f;
    p.outputTrim = -6.0f;
    p.sampleOffset = -10.0f;
    const auto s = makeBlockSnapshot (p, 44100.0, false, 0);

    EXPECT_EQ (s.scanSamples, 22);
    EXPECT_EQ (s.note, 60);
    EXPECT_EQ (s.velMin, 127);
    EXPECT_EQ (s.analysisWindow, 1323);
    EXPECT_EQ (s.alignDelay, 1323);
    EXPECT_FLOAT_EQ (s.polaritySign, -1.0f);
    EXPECT_NEAR (s.trimGain, 0.501187f, 1.0e-6f);
    EXPECT_NEAR (s.offsetSamples, -441.0, 1.0e-9);
    EXPECT_EQ (s.preRoll, 132);
    EXPECT_EQ (s.fadeSamples, 176);

    // The align delay is capped by the rings.
    const auto fast = makeBlockSnapshot (p, 768000.0, false, 0);
    EXPECT_EQ (fast.alignDelay, maxAlignDelay);

    // Very low rates still give at least one sample where a count must not be 0.
    const auto slow = makeBlockSnapshot (RawParameters {}, 10.0, false, 0);
    EXPECT_EQ (slow.scanSamples, 1);
    EXPECT_EQ (slow.holdSamples, 1);
    EXPECT_EQ (slow.noteLenSamples, 1);
    EXPECT_EQ (slow.fadeSamples, 1);
    EXPECT_EQ (slow.quietLimit, 1);
    EXPECT_EQ (slow.preRoll, 1);
}

TEST (BlockSnapshot, OriginalGainPerSamplerMode)
{
    struct Case
    {
        float sampler, origLevel, expected;
    };
    const Case cases[] = {
        { 0.0f, -60.0f, 1.0f },      // Off: the original always passes
        { 1.0f, 0.0f, 1.0f },        // Reinforce at 0 dB
        { 1.0f, -6.0f, 0.501187f },  // Reinforce at -6 dB
        { 1.0f, -59.9f, 0.0f },      // the bottom of the range mutes
        { 1.0f, -60.0f, 0.0f },
        { 1.0f, -59.8f, 0.001023f },
        { 2.0f, 0.0f, 0.0f },        // Replace
    };
    for (const auto& c : cases)
    {
        RawParameters p;
        p.sampler = c.sampler;
        p.origLevel = c.origLevel;
        EXPECT_NEAR (makeBlockSnapshot (p, 48000.0, false, 0).originalGain, c.expected, 1.0e-6f)
            << "sampler " << c.sampler << " origLevel " << c.origLevel;
    }
}

TEST (BlockSnapshot, SharedArithmetic)
{
    EXPECT_EQ (nearestInteger (2.5), 3);
    EXPECT_EQ (nearestInteger (-2.5), -3);
    EXPECT_EQ (nearestInteger (220.5), 221);
    EXPECT_EQ (decibelsToGain (-100.0f), 0.0f);
    EXPECT_EQ (decibelsToGain (-120.0f), 0.0f);
    EXPECT_FLOAT_EQ (decibelsToGain (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (decibelsToGain (20.0f), 10.0f);
}
