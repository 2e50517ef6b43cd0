#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "dsp/BlockSnapshot.h"

// Delays the original audio by the analysis window, so that it lines up with
// the notes and samples that come that much after each onset.
class AlignDelay
{
public:
    // Room for the longest delay plus a whole chunk, so a chunk can be written
    // before it is read without overwriting what it still has to read.
    static constexpr int maxChunk = 4096;
    static constexpr int size = 32768;
    static_assert (size >= maxAlignDelay + 1 + maxChunk && (size & (size - 1)) == 0);

    AlignDelay() : left ((std::size_t) size, 0.0f), right ((std::size_t) size, 0.0f) {}

    void clear() noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
        writePos = 0;
    }

    // The rings are written on every processed sample, so switching the delay
    // on finds the recent past already in place.
    inline void process (float inL, float inR, int delay, float& outL, float& outR) noexcept
    {
        left[(std::size_t) writePos] = inL;
        right[(std::size_t) writePos] = inR;
        const int readPos = (writePos - delay) & (size - 1);
        outL = left[(std::size_t) readPos];
        outR = right[(std::size_t) readPos];
        writePos = (writePos + 1) & (size - 1);
    }

    // The same as `process` for n ≤ maxChunk samples at once: the chunk goes
    // in first, then its delayed copy comes out, in at most two straight runs
    // each way.
    void processChunk (const float* inL, const float* inR, int n, int delay, float* outL, float* outR) noexcept
    {
        copyIn (inL, inR, writePos, n);
        copyOut ((writePos - delay) & (size - 1), outL, outR, n);
        writePos = (writePos + n) & (size - 1);
    }

    // The chunk into the rings alone, when nothing is delayed.
    void write (const float* inL, const float* inR, int n) noexcept
    {
        copyIn (inL, inR, writePos, n);
        writePos = (writePos + n) & (size - 1);
    }

private:
    void copyIn (const float* inL, const float* inR, int at, int n) noexcept
    {
        const int first = std::min (n, size - at);
        std::copy (inL, inL + first, left.begin() + at);
        std::copy (inR, inR + first, right.begin() + at);
        std::copy (inL + first, inL + n, left.begin());
        std::copy (inR + first, inR + n, right.begin());
    }

    void copyOut (int at, float* outL, float* outR, int n) const noexcept
    {
        const int first = std::min (n, size - at);
        std::copy (left.begin() + at, left.begin() + at + first, outL);
        std::copy (right.begin() + at, right.begin() + at + first, outR);
        std::copy (left.begin(), left.begin() + (n - first), outL + first);
        std::copy (right.begin(), right.begin() + (n - first), outR + first);
    }

    std::vector<float> left, right;
    int writePos = 0;
};

// The latency Align Original reports: the scan, or the longer fingerprint
// window while Reject Bleed is on; 0 with Align Original off.
int alignLatencySamples (const RawParameters& p, double sampleRate) noexcept;
