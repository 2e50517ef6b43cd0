#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// A DAW's audio thread while the transport plays: a track goes through the
// plug-in block by block, at the pace it would play, looping, on a thread of
// its own, until stopped. Call after prepareToPlay.
namespace tolvane::host
{
class PacedPlayback
{
public:
    PacedPlayback (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& track, double sampleRate,
                   int blockSize);
    ~PacedPlayback();

    void stop();
    int blocksProcessed() const noexcept { return processed.load(); }

private:
    void run();

    juce::AudioProcessor& plugin;
    juce::AudioBuffer<float> track;
    const double sampleRate;
    const int blockSize;
    std::atomic<bool> running { true };
    std::atomic<int> processed { 0 };
    std::thread worker;
};
} // namespace tolvane::host
