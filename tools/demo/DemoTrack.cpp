#include "demo/DemoTrack.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
struct Hit
{
    int onset;
    float gain;
};

void addSnare (juce::AudioBuffer<float>& out, int at, float gain, std::mt19937& rng, double sr)
{
    std::normal_distribution<float> noise (0.0f, 0.35f);
    const int len = (int) (0.25 * sr);
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const double t = i / sr;
        const float body = (float) (std::sin (2.0 * juce::MathConstants<double>::pi * 190.0 * t) * std::exp (-t * 30.0));
        const float wires = noise (rng) * (float) std::exp (-t * 18.0);
        const float s = gain * (0.6f * body + 0.5f * wires);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s * (ch == 0 ? 1.0f : 0.93f));
    }
}

void addKickBleed (juce::AudioBuffer<float>& out, int at, float gain, double sr)
{
    const int len = (int) (0.3 * sr);
    double phase = 0.0;
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const double t = i / sr;
        phase += 2.0 * juce::MathConstants<double>::pi * (45.0 + 80.0 * std::exp (-t * 40.0)) / sr;
        const float s = gain * (float) (std::sin (phase) * std::exp (-t * 9.0));
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s);
    }
}

void addHatBleed (juce::AudioBuffer<float>& out, int at, float gain, std::mt19937& rng, double sr)
{
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    const int len = (int) (0.05 * sr);
    float previous = 0.0f;
    for (int i = 0; i < len && at + i < out.getNumSamples(); ++i)
    {
        const float n = noise (rng);
        const float bright = n - previous; // crude high-pass
        previous = n;
        const float s = gain * bright * (float) std::exp (-(i / sr) * 70.0);
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            out.addSample (ch, at + i, s);
    }
}
} // namespace

DemoTrack makeDemoTrack (double sr, float bleed)
{
    const double bpm = 100.0;
    const int bars = 4;
    const double beat = 60.0 / bpm;
    const int length = (int) ((bars * 4 * beat + 1.0) * sr);

    juce::AudioBuffer<float> audio (2, length);
    audio.clear();
    std::mt19937 rng (20261214);

    std::vector<Hit> snares;
    const float accents[] = { 0.9f, 0.7f, 1.0f, 0.55f };
    for (int bar = 0; bar < bars; ++bar)
    {
        const double barStart = 0.25 + bar * 4 * beat;
        for (int b = 0; b < 4; ++b)
        {
            const int at = (int) std::lround ((barStart + b * beat) * sr);
            addHatBleed (audio, at, 0.02f * bleed, rng, sr);
            addHatBleed (audio, (int) std::lround ((barStart + (b + 0.5) * beat) * sr), 0.012f * bleed, rng, sr);
            if (b == 0 || b == 2)
                addKickBleed (audio, at, 0.05f * bleed, sr);
            if (b == 1 || b == 3)
                snares.push_back ({ at, accents[(bar * 2 + b / 2) % 4] });
        }
        // a ghost note before the last backbeat of every other bar
        if (bar % 2 == 1)
            snares.push_back ({ (int) std::lround ((barStart + 2.75 * beat) * sr), 0.18f });
    }

    std::sort (snares.begin(), snares.end(), [] (auto& a, auto& b) { return a.onset < b.onset; });
    for (const auto& h : snares)
        addSnare (audio, h.onset, h.gain, rng, sr);

    DemoTrack track { std::move (audio), {} };
    for (const auto& h : snares)
        track.snareOnsets.push_back (h.onset);
    return track;
}
