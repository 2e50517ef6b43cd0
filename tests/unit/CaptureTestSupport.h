#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <vector>

#include "capture/CaptureStore.h"

// A folder of its own for every test that writes files; removed afterwards.
struct TempFolder
{
    TempFolder()
    {
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getNonexistentChildFile ("tolvane-capture-test", "", false);
        dir.createDirectory();
    }
    ~TempFolder() { dir.deleteRecursively(); }

    juce::File dir;
};

// A fixed moment, so that file names are known in advance.
inline juce::Time fixedExportTime()
{
    return juce::Time (2024, 2, 15, 13, 45, 30, 0, true);   // 15 March 2024, 13:45:30 local
}
inline const char* fixedExportStamp() { return "20240315-134530"; }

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

// Drives a CaptureStore the way the processor's block and per-sample loop do,
// with the onsets and hit reports given by the test instead of a detector.
struct CaptureRig
{
    explicit CaptureRig (double rate = 48000.0) : sampleRate (rate)
    {
        store.prepare (rate);
        store.waitLimitMs = 20;   // nothing runs blocks in between in these tests
    }

    struct Hit { juce::int64 reportAt; int velocity; };

    // Runs `left`/`right` through the capture stages. `onsets` are absolute
    // sample positions where the detector accepts an onset; `hits` are the
    // positions where accepted hits are reported.
    void run (const std::vector<float>& left, const std::vector<float>& right,
              const std::vector<juce::int64>& onsets, const std::vector<Hit>& hits)
    {
        const int total = (int) left.size();
        size_t nextOnset = 0, nextHit = 0;
        while (nextOnset < onsets.size() && onsets[nextOnset] < position) ++nextOnset;
        while (nextHit < hits.size() && hits[nextHit].reportAt < position) ++nextHit;

        for (int start = 0; start < total; start += blockSize)
        {
            const int n = std::min (blockSize, total - start);
            ++blocks;
            store.closeTakeIfDisarmed();
            playHead.blockStart = position;
            store.updateTimeline (usePlayHead ? &playHead : nullptr, n);

            const int takeLimit = std::min ((int) std::llround (capLengthMs * 0.001 * sampleRate), store.getTakeCapacity());
            const int quietLimit = std::max (1, (int) (sampleRate * 0.04));

            for (int i = 0; i < n; ++i, ++position)
            {
                const float l = left[(size_t) (start + i)], r = right[(size_t) (start + i)];
                store.writeCaptureRings (l, r);
                if (nextOnset < onsets.size() && onsets[nextOnset] == position)
                {
                    store.closeOpenTake();
                    ++nextOnset;
                }
                if (nextHit < hits.size() && hits[nextHit].reportAt == position)
                {
                    store.logHitAndOpenTake (i, hits[nextHit].velocity, 0.5f, 38, 10, analysisWindow, preRoll);
                    ++nextHit;
                }
                store.feedOpenTake (l, r, takeLimit, quietLimit);
            }
        }
    }

    // Onsets at `onsetPositions`, each reported analysisWindow later.
    void runWithOnsets (const std::vector<float>& left, const std::vector<float>& right,
                        const std::vector<juce::int64>& onsetPositions, int velocity = 100)
    {
        std::vector<Hit> hits;
        for (auto o : onsetPositions)
            hits.push_back ({ o + analysisWindow, velocity });
        run (left, right, onsetPositions, hits);
    }

    void runSilence (int samples)
    {
        std::vector<float> zeros ((size_t) samples, 0.0f);
        run (zeros, zeros, {}, {});
    }

    double sampleRate;
    std::atomic<int> blocks { 0 };
    CaptureStore store { blocks };
    ScriptedPlayHead playHead;
    bool usePlayHead = false;
    int blockSize = 480;
    int analysisWindow = 96;   // scan of 2 ms at 48 kHz
    int preRoll = 144;         // 3 ms at 48 kHz
    double capLengthMs = 1000.0;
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
