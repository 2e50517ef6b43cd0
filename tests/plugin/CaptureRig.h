#pragma once

#include "plugin/ProcessorFixture.h"

#include <functional>

// A play head whose answer a test supplies per block, given the sample at
// which the block starts.
struct ScriptedPlayHead : juce::AudioPlayHead
{
    std::function<juce::Optional<PositionInfo> (juce::int64 blockStart)> script;
    juce::int64 blockStart = 0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        return script ? script (blockStart) : juce::Optional<PositionInfo>();
    }
};

// Records through the processor itself, so the capture store is fed in the
// order and with the limits the processor uses. The audio to record goes to
// the main bus; a click on the sidechain at each onset position makes the
// detector accept an onset at exactly that sample, reported one analysis
// window (the 2 ms scan, or the fingerprint window) later. The retrigger time
// is 5 ms, so onsets may follow each other closely, and the velocity is fixed.
struct CaptureRig
{
    explicit CaptureRig (double rate = 48000.0) : sampleRate (rate)
    {
        EXPECT_TRUE (harness.setLayout (2, 2));
        harness.set (ParamIds::retrigger, 5.0f);
        harness.set (ParamIds::fixedVel, 1.0f);
        proc.prepareToPlay (rate, maxBlockSize);
        store.waitLimitMs = 20; // no blocks run while a test waits for them
    }

    ~CaptureRig() { proc.setPlayHead (nullptr); }

    // Runs `left`/`right` through the processor in blocks of `blockSize`, with
    // onsets at the given absolute sample positions and hits of `velocity`.
    void run (const std::vector<float>& left, const std::vector<float>& right,
              const std::vector<juce::int64>& onsets, int velocity = 100)
    {
        harness.set (ParamIds::maxVel, (float) velocity);
        proc.setPlayHead (usePlayHead ? &playHead : nullptr);

        const int total = (int) left.size();
        juce::AudioBuffer<float> block (4, maxBlockSize);
        juce::MidiBuffer midi;
        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            block.setSize (4, n, false, false, true);
            block.clear();
            block.copyFrom (0, 0, left.data() + start, n);
            block.copyFrom (1, 0, right.data() + start, n);
            for (auto onset : onsets)
                if (onset >= position && onset < position + n)
                    for (int ch : { 2, 3 })
                        block.setSample (ch, (int) (onset - position), clickLevel);
            playHead.blockStart = position;
            midi.clear();
            proc.processBlock (block, midi);
            position += n;
        }
    }

    void runSilence (int samples)
    {
        const std::vector<float> zeros ((size_t) samples, 0.0f);
        run (zeros, zeros, {});
    }

    static constexpr int maxBlockSize = 8192;
    double sampleRate;
    ProcessorHarness harness;
    TolvaneTriggerProcessor& proc = *harness.proc;
    // The rig drives the store's message-thread side directly (waiting limits,
    // recording on and off); the processor hands it out read-only to everyone else.
    CaptureStore& store = const_cast<CaptureStore&> (proc.getCaptureStore());
    ScriptedPlayHead playHead;
    bool usePlayHead = false;
    int blockSize = 480;
    float clickLevel = 0.9f;
    juce::int64 position = 0;
};

// Stereo noise whose channels differ, so a swapped or repeated channel shows.
inline void makeNoise (std::vector<float>& left, std::vector<float>& right, int length, float level, int seed)
{
    juce::Random random (seed);
    left.resize ((size_t) length);
    right.resize ((size_t) length);
    for (int i = 0; i < length; ++i)
    {
        left[(size_t) i] = level * (random.nextFloat() * 2.0f - 1.0f);
        right[(size_t) i] = -0.5f * left[(size_t) i];
    }
}
