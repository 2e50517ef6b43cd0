/*
 * Runs a track through a processor on a worker thread, one block per period of real time. The
 * thread starts in the constructor and ends in stop(), which the destructor calls too. The
 * processor is held by reference and has to outlive this object.
 */
#include "host/PacedPlayback.h"

#include <chrono>

namespace tolvane::host
{
PacedPlayback::PacedPlayback (juce::AudioProcessor& p, const juce::AudioBuffer<float>& t, double rate, int block)
    : plugin (p), track (t), sampleRate (rate), blockSize (juce::jmax (1, block))
{
    worker = std::thread ([this] { run(); });
}

PacedPlayback::~PacedPlayback()
{
    stop();
}

void PacedPlayback::stop()
{
    running = false;
    if (worker.joinable())
        worker.join();
}

void PacedPlayback::run()
{
    const int inputs = plugin.getTotalNumInputChannels();
    const int channels = juce::jmax (inputs, plugin.getTotalNumOutputChannels(), 1);
    const int length = track.getNumSamples();
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    int pos = 0;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));

    while (running)
    {
        block.clear();
        const int n = juce::jmin (blockSize, length - pos);
        for (int ch = 0; ch < juce::jmin (inputs, track.getNumChannels()) && n > 0; ++ch)
            block.copyFrom (ch, 0, track, ch, pos, n);
        midi.clear();
        plugin.processBlock (block, midi);
        ++processed;
        // With 1000 samples and blocks of 512, the second block holds 488 samples and then
        // silence, and the position returns to 0.
        pos = pos + blockSize >= length ? 0 : pos + blockSize;
        // Deadlines add up from the start time, so a slow block does not shift the later ones.
        next += period;
        std::this_thread::sleep_until (next);
    }
}
} // namespace tolvane::host
