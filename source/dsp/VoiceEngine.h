#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// What a voice needs of one slot at the moment of a hit.
struct SlotPlayback
{
    const void* owner = nullptr; // identifies the sample while voices play it
    const float* left = nullptr;
    const float* right = nullptr;
    int length = 0;
    int velLo = 1, velHi = 127;
    float gainDb = 0.0f;
    float tuneSemitones = 0.0f;
};

struct VoiceStartSettings
{
    bool choke = false;
    int fadeSamples = 1;
    double offsetSamples = 0.0;
    float polaritySign = 1.0f;
    float sampleGain = 1.0f;
    float velSens = 0.6f;
};

struct Voice
{
    const float* left = nullptr;
    const float* right = nullptr;
    int length = 0;
    double position = 0.0;
    float rate = 1.0f;
    int startDelay = 0;
    float gain = 0.0f;
    int fadeRemaining = 0;
    int fadeLength = 1;
    uint64_t startOrder = 0;
    bool active = false;
};

// Sixteen sample voices with velocity-range slot choice and least-recently-used
// rotation among the slots a velocity fits. Audio thread only, except
// isPlaying, which any thread may ask.
class VoiceEngine
{
public:
    static constexpr int numVoices = 16;
    static constexpr int numSlots = 8;

    // Starts one voice; returns the slot it plays, or -1 when no slot fits.
    int trigger (int velocity, const std::array<SlotPlayback, numSlots>& slots, const VoiceStartSettings& settings) noexcept;

    // One output sample of all voices.
    inline void render (float& left, float& right) noexcept
    {
        left = right = 0.0f;
        if (numActive == 0)
            return;
        for (int v = 0; v < numVoices; ++v)
            if (voices[(std::size_t) v].active)
                renderVoice (v, left, right);
    }

    // Adds n samples of all voices to outL and outR: the same as n calls of
    // render added in, voice by voice in index order, so each output sample
    // is summed in the same order to the bit. No voice may start inside the
    // span; a caller that starts one renders up to its sample first.
    void renderAdding (float* outL, float* outR, int n) noexcept;

    void reset() noexcept;

    // Lets the voices use the machine's vector instructions (the default).
    // Tests turn it off to hold the vector path to the plain one, bit for bit.
    static bool vectorCodeAllowed;

    // Whether any voice may still read the sample `owner`. A voice publishes its
    // sample before the block that starts it ends and withdraws it only after
    // its last read, so a false answer means the sample can be freed.
    bool isPlaying (const void* owner) const noexcept;

    const Voice& voice (int index) const noexcept { return voices[(std::size_t) index]; }
    int activeVoices() const noexcept { return numActive; }

    static inline float hermite (const float* s, int length, double position) noexcept
    {
        const int i = (int) position;
        const float f = (float) (position - (double) i);
        const float x0 = s[i];
        const float xm1 = i > 0 ? s[i - 1] : s[0];
        const float x1 = s[std::min (i + 1, length - 1)];
        const float x2 = s[std::min (i + 2, length - 1)];
        return hermitePoints (xm1, x0, x1, x2, f);
    }

    // The same where s[-1] … s[2] all lie inside the sample.
    static inline float interiorHermite (const float* s, float f) noexcept
    {
        return hermitePoints (s[-1], s[0], s[1], s[2], f);
    }

    static inline float hermitePoints (float xm1, float x0, float x1, float x2, float f) noexcept
    {
        const float c = 0.5f * (x1 - xm1);
        const float v = x0 - x1;
        const float w = c + v;
        const float a = w + v + 0.5f * (x2 - x0);
        const float b = w + a;
        return ((a * f - b) * f + c) * f + x0;
    }

private:
    std::array<Voice, numVoices> voices {};
    std::array<std::atomic<const void*>, numVoices> playing {};
    std::array<uint64_t, numSlots> slotLastUsed {};
    uint64_t slotUseCounter = 0;
    int numActive = 0;

    void deactivate (int v) noexcept;
    void renderVoice (int v, float& left, float& right) noexcept;
    void renderVoiceAdding (int v, float* outL, float* outR, int n) noexcept;
};
