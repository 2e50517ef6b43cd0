#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

// Synthetic drums with clearly different spectra, added into a stereo buffer
// with their first sample at `at`.
namespace drums
{
enum class Kind { snare, hat, kick };

inline void add (juce::AudioBuffer<float>& b, Kind kind, int at, float gain, uint32_t seed)
{
    constexpr double sr = 48000.0;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> white (-1.0f, 1.0f);
    float prev1 = 0.0f, prev2 = 0.0f;
    double phase = 0.0;
    const int length = std::min (b.getNumSamples() - at, 9600);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sr;
        float s = 0.0f;
        switch (kind)
        {
            case Kind::snare: // a 190 Hz body with a broad rattle of noise
                s = (float) (0.5 * std::sin (2.0 * M_PI * 190.0 * t) * std::exp (-t / 0.05)
                             + 0.5 * white (rng) * std::exp (-t / 0.04));
                break;
            case Kind::hat: // noise differentiated twice: almost all of it above 6 kHz
            {
                const float n = white (rng);
                const float d2 = n - 2.0f * prev1 + prev2;
                prev2 = prev1;
                prev1 = n;
                s = (float) (0.6 * d2 * std::exp (-t / 0.015));
                break;
            }
            case Kind::kick: // a sine gliding from 110 Hz down to 50 Hz
                phase += 2.0 * M_PI * (50.0 + 60.0 * std::exp (-t / 0.03)) / sr;
                s = (float) (0.9 * std::sin (phase) * std::exp (-t / 0.2));
                break;
        }
        // Every hit has died away before the next one may start, so no hit
        // begins on top of the step of a cut-off tail.
        const int fadeStart = 7200;
        if (i >= fadeStart)
            s *= (float) (0.5 + 0.5 * std::cos (M_PI * (i - fadeStart) / (9600.0 - fadeStart)));
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            b.addSample (ch, at + i, gain * s);
    }
}

struct Hit
{
    Kind kind;
    int at;
};

inline juce::AudioBuffer<float> track (const std::vector<Hit>& hits, int length, uint32_t seed = 1)
{
    juce::AudioBuffer<float> b (2, length);
    b.clear();
    for (const auto& h : hits)
        add (b, h.kind, h.at, 1.0f, seed++);
    return b;
}

// `count` hits of one kind, `spacing` samples apart, the first at `first`.
inline std::vector<Hit> evenly (Kind kind, int count, int first, int spacing)
{
    std::vector<Hit> hits;
    for (int k = 0; k < count; ++k)
        hits.push_back ({ kind, first + k * spacing });
    return hits;
}
} // namespace drums
